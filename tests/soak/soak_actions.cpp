#include "tests/soak/soak_actions.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

#include "resources/resource.h"
#include "riddle/award.h"
#include "tests/unit/riddle/baton_bytes.h"

// A text for the log: control bytes escaped, a long text shown by its two
// ends and its length.
std::string Shown(const std::string& text) {
  auto escaped = [](const std::string& part) {
    std::string shown;
    for (unsigned char c : part) {
      char code[8];
      snprintf(code, sizeof code, "\\x%02X", c);
      shown += c < 32 || c == 127 ? std::string(code) : std::string(1, char(c));
    }
    return shown;
  };
  if (text.size() <= 60) return "\"" + escaped(text) + "\"";
  return "\"" + escaped(text.substr(0, 30)) + "..." + escaped(text.substr(text.size() - 24)) +
         "\" (" + std::to_string(text.size()) + " characters)";
}

namespace {

using e2e::App;

const char kVoteCaption[] = "Votez BDE KZ313 !!!";
const char kRiddleCaption[] = "Enigme ={)";

// Captions of the boxes the program is known to show; any other box is
// answered too, and its caption and text are logged.
const char* const kKnownBoxes[] = {
    "Echec !", "Attention !", "Non Merci !", "Petit malin...", riddletext::kTooShortCaption,
    riddletext::kWrongCaption, riddletext::kWonCaption, riddletext::kSaveDialogFailedCaption,
};

BOOL CALLBACK FindEdit(HWND child, LPARAM found) {
  if (e2e::ClassName(child) != "Edit") return TRUE;
  *reinterpret_cast<HWND*>(found) = child;
  return FALSE;
}

// What a bâton file the run wrote or prepared must hold at the end.
struct Expected {
  std::string path;
  bool batonFile = true;   // readable bâton file: `count` bâtons, and the riddle's own?
  int count = 0;
  bool hasRiddle = false;
  std::string bytes;       // anything else: these bytes, unchanged
};

}  // namespace

class SoakActions::Run {
 public:
  Run(App& app, uint32_t start, ActionLog& log) : app_(app), random_(start), log_(log) {}

  // Files of several kinds in a plain folder and in one with accents and blanks.
  void PrepareFolders() {
    subfolder_ = root_.Path("Dossier \xE9t\xE9 & co (2)");
    CreateDirectoryA(subfolder_.c_str(), nullptr);
    using batontest::Payload;
    const SYSTEMTIME noon = batontest::MakeTime(2012, 5, 14, 12, 0, 0);
    Prepare(root_.Path("ancien.bat"),
            batontest::Scrambled(Payload().U16(2012).Text("ancien").Record("Sphinx", "x", noon)
                                     .Record("Autre", "y", noon).U8(0)),
            true, 2);
    Prepare(subfolder_ + "\\vide.bat", batontest::Scrambled(Payload().U16(2012).Text("vide").U8(0)),
            true, 0);
    Prepare(root_.Path("notes.txt"), "quelques notes\r\n", false, 0);
    Prepare(root_.Path("autre cl\xE9.bat"),
            batontest::Scrambled(Payload().U16(2012).Text("x").U8(0), "Other!!"), false, 0);
    Prepare(subfolder_ + "\\2013.bat", batontest::Scrambled(Payload().U16(2013).Text("x").U8(0)),
            false, 0);
  }

  // Every kind of action once, in order: what the program sets up on first
  // use is then in place before the figures are judged.
  void Tour() {
    for (size_t kind = 0; kind < Actions().size(); ++kind) Act(kind);
    LargestInputs();
  }
  void RandomAction() {
    // SOAK_ACTIONS="vote;keys" narrows the run to those kinds, to tell which
    // of them a figure follows.
    const std::string only = Environment("SOAK_ACTIONS", "");
    std::vector<int> weights;
    for (const auto& action : Actions()) {
      const bool named = (";" + only + ";").find(std::string(";") + action.name + ";") != std::string::npos;
      weights.push_back(only.empty() || named ? action.weight : 0);
    }
    if (std::count(weights.begin(), weights.end(), 0) == int(weights.size())) {
      log_.Add("SOAK_ACTIONS names no kind of action: all kinds");
      for (size_t kind = 0; kind < weights.size(); ++kind) weights[kind] = Actions()[kind].weight;
    }
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    Act(pick(random_));
  }

  // Answers every box and closes every side dialog; false if windows stayed.
  bool Tidy(int timeoutMs = 20000) {
    const double until = Seconds() + timeoutMs / 1000.0;
    for (;;) {
      std::vector<HWND> boxes, saves, riddles, votes, others;
      for (HWND window : e2e::TopLevelWindows(app_.ProcessId())) {
        if (window == app_.MainDialog() || !IsWindowVisible(window)) continue;
        const std::string caption = e2e::WindowText(window);
        if (IsMessageBox(window)) boxes.push_back(window);
        else if (caption == riddletext::kSaveTitle) saves.push_back(window);
        else if (caption == kRiddleCaption) riddles.push_back(window);
        else if (caption == kVoteCaption) votes.push_back(window);
        else if (e2e::ClassName(window) == "#32770") others.push_back(window);
      }
      if (boxes.empty() && saves.empty() && riddles.empty() && votes.empty() && others.empty()) {
        return true;
      }
      if (Seconds() > until) {
        log_.Add("windows left open");
        return false;
      }
      if (!boxes.empty()) {
        for (HWND box : boxes) AnswerAnyBox(box);
      } else if (!saves.empty()) {
        for (HWND save : saves) PostMessageA(save, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      } else if (!riddles.empty()) {
        for (HWND riddle : riddles) PostMessageA(riddle, WM_SYSCOMMAND, SC_CLOSE, 0);
      } else if (!votes.empty()) {
        for (HWND vote : votes) app_.Click(IDC_VOTE_OK, vote);
      } else {
        for (HWND other : others) {
          log_.Add("unknown window closed: " + Shown(e2e::WindowText(other)));
          unknownBoxes_["window " + e2e::WindowText(other)]++;
          PostMessageA(other, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
      }
      Sleep(150);
    }
  }

  // After the program ended: every file prepared or written holds what it must.
  std::vector<std::string> CheckFiles(int* batonFilesChecked) {
    std::vector<std::string> faults;
    for (const auto& entry : expected_) {
      const std::string& path = entry.first;
      const Expected& expected = entry.second;
      if (!expected.batonFile) {
        if (e2e::ReadFileBytes(path) != expected.bytes) faults.push_back(path + " was changed");
        continue;
      }
      std::string report;
      const int count = RunBatons(path, &report);
      ++*batonFilesChecked;
      if (count != expected.count) {
        faults.push_back("batons show " + path + ": " + std::to_string(count) + " batons, " +
                         std::to_string(expected.count) + " expected");
      }
    }
    // Nothing else in the folders: no temporary or half-written file left.
    for (const std::string& folder : {root_.Path(""), subfolder_ + "\\"}) {
      WIN32_FIND_DATAA found;
      HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
      if (search == INVALID_HANDLE_VALUE) continue;
      do {
        const std::string path = folder + found.cFileName;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        if (!expected_.count(Key(path))) faults.push_back("unexpected file left: " + path);
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    return faults;
  }

  void RemoveFolders() {
    for (const std::string& folder : {subfolder_, root_.Path("")}) {
      WIN32_FIND_DATAA found;
      HANDLE search = FindFirstFileA((folder + (folder.back() == '\\' ? "*" : "\\*")).c_str(), &found);
      if (search == INVALID_HANDLE_VALUE) continue;
      do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::string path = folder + (folder.back() == '\\' ? "" : "\\") + found.cFileName;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      } while (FindNextFileA(search, &found));
      FindClose(search);
    }
    RemoveDirectoryA(subfolder_.c_str());
  }

  const std::map<std::string, int>& Counts() const { return counts_; }
  const std::map<std::string, int>& UnknownBoxes() const { return unknownBoxes_; }
  int Done() const { return actions_; }
  int BatonsWon() const { return batonsWon_; }

 private:
  struct Action {
    const char* name;
    int weight;
    void (Run::*run)();
  };
  static const std::vector<Action>& Actions() {
    static const std::vector<Action> actions = {
        {"calculator fields", 4, &Run::CalculatorFields},
        {"calculation", 2, &Run::Calculation},
        {"schematic", 1, &Run::Schematic},
        {"vote", 2, &Run::Vote},
        {"refused close", 1, &Run::RefusedClose},
        {"keys", 1, &Run::Keys},
        {"riddle, wrong answers", 2, &Run::WrongAnswers},
        {"riddle, right answer", 3, &Run::RightAnswer},
    };
    return actions;
  }
  void Act(size_t kind) {
    const Action& action = Actions()[kind];
    ++actions_;
    counts_[action.name]++;
    log_.Add(std::string("action ") + std::to_string(actions_) + ": " + action.name);
    (this->*action.run)();
    Tidy();
  }

  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Uniform(1, 100) <= percent; }
  template <typename T, size_t N>
  const T& OneOf(const T (&items)[N]) {
    return items[Uniform(0, int(N) - 1)];
  }

  // A dialog that has ended stays hidden until its modal loop unwinds, which a
  // dialog opened on top of it delays: only a visible one is the new one.
  HWND WaitForVisibleDialog(const char* caption) {
    HWND found = nullptr;
    e2e::WaitUntil(
        [&] {
          for (HWND window : e2e::TopLevelWindows(app_.ProcessId(), "#32770", caption)) {
            if (IsWindowVisible(window)) found = window;
          }
          return found != nullptr;
        },
        10000);
    return found;
  }

  static bool IsMessageBox(HWND window) {
    HWND text = GetDlgItem(window, 0xFFFF);
    return text && e2e::ClassName(text) == "Static";
  }
  void AnswerAnyBox(HWND box) {
    const std::string caption = e2e::WindowText(box);
    bool known = false;
    for (const char* knownCaption : kKnownBoxes) known = known || caption == knownCaption;
    if (!known) {
      const std::string text = e2e::WindowText(GetDlgItem(box, 0xFFFF));
      log_.Add("box not known: " + Shown(caption) + " " + Shown(text));
      unknownBoxes_[caption + ": " + text.substr(0, 80)]++;
    }
    ++boxesAnswered_;
    // Its first button: OK for the program's boxes, whatever a box of Wine's offers.
    int button = IDOK;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (e2e::ClassName(child) == "Button" && IsWindowVisible(child)) {
        button = GetDlgCtrlID(child);
        break;
      }
    }
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    e2e::WaitUntil([&] { return !IsWindow(box); }, 3000);
  }
  // Waits for a box with this caption and answers it; false if none came.
  bool Expect(const char* caption, int timeoutMs = 10000) {
    if (app_.AnswerBox(caption, static_cast<std::string*>(nullptr), timeoutMs)) {
      ++boxesAnswered_;
      return true;
    }
    log_.Add(std::string("no box ") + Shown(caption));
    return false;
  }

  // Texts no user should type, and some a user would.
  std::string Hostile() {
    static const char* const fixed[] = {
        "", " ", "0", "-0", "1e309", "-1e-400", "nan", "inf", "4294967296", "2147483647",
        "99999999999999999999999999999", "4k7", "2k2", "1,5", "12 V", "0.1", "0,0051", "..",
        "-", "k", "1M", "1m", "%s%s%s%n%n", "%x%x%x%x", "\xE9\xE0\xE7\x80", "\t\r\n",
        "\x01\x02\x7F", "0x75\xFF", "'; DROP TABLE batons; --", "\\\\?\\C:\\", "12\x00" "34",
    };
    switch (Uniform(0, 5)) {
      case 0:
      case 1:
        return OneOf(fixed);
      case 2:  // very long digits
        return std::string(LongLength(), char('0' + Uniform(0, 9)));
      case 3: {  // very long bytes of every value but zero
        std::string text(LongLength(), ' ');
        for (char& c : text) c = char(Uniform(1, 255));
        return text;
      }
      case 4: {  // a long number with a suffix and separators
        std::string text = std::to_string(Uniform(0, 999999));
        for (int i = Uniform(0, 30); i > 0; --i) text += OneOf({",", ".", "k", "M", " ", "-", "e"});
        return text;
      }
      default: {  // a short typed word of printable characters
        std::string text(Uniform(1, 30), ' ');
        for (char& c : text) c = char(Uniform(32, 126));
        return text;
      }
    }
  }

  // Mostly up to 16 K characters; now and then 64 K, which a field cuts to
  // its limit when pasted (30,000 characters under Wine).
  int LongLength() { return Chance(5) ? 65536 : Uniform(100, 16384); }

  // The largest texts a user can give, pasted into every calculator field
  // and as a riddle answer: the memory this takes is in place before the
  // figures are judged.
  void LargestInputs() {
    ++actions_;
    log_.Add("action " + std::to_string(actions_) + ": largest inputs");
    const std::string longest(65536, '7');
    for (int id : {IDC_VOUT, IDC_IOUT, IDC_R1}) Paste(app_.Control(id), longest);
    app_.Click(IDC_GENERATE);
    for (int id : {IDC_VOUT, IDC_IOUT, IDC_R1}) ShowEveryCharacter(app_.MainDialog(), id);
    if (HWND riddle = OpenRiddle()) {
      ShowEveryCharacter(riddle, IDC_ANSWER);
      Paste(GetDlgItem(riddle, IDC_ANSWER), longest);
      app_.Click(IDC_ANSWER_KNOWN, riddle);
      Expect(riddletext::kWrongCaption, 30000);
      PostMessageA(riddle, WM_SYSCOMMAND, SC_CLOSE, 0);
      e2e::WaitUntil([&] { return !IsWindow(riddle); }, 10000);
    }
    Tidy();
  }

  // Every character shown once in a field, a few at a time so that each is
  // drawn: the glyphs Wine caches for them are then in place too.
  void ShowEveryCharacter(HWND dialog, int id) {
    std::string every;
    for (int c = 1; c < 256; ++c) every += char(c);
    for (size_t at = 0; at < every.size(); at += 6) {
      e2e::SetControlText(dialog, id, every.substr(at, 6));
      Sleep(30);  // the program's thread paints the field
    }
    e2e::SetControlText(dialog, id, "");
  }

  // As a user's Ctrl+V over the whole field: the field takes what its limit allows.
  void Paste(HWND field, const std::string& text) {
    if (!e2e::SetClipboardText(text)) {
      log_.Add("  the clipboard could not be set");
      return;
    }
    DWORD_PTR result = 0;
    SendMessageTimeoutA(field, EM_SETSEL, 0, -1, SMTO_NORMAL, 60000, &result);
    SendMessageTimeoutA(field, WM_PASTE, 0, 0, SMTO_NORMAL, 60000, &result);
  }

  // Typing: characters posted one by one to the field, as the keyboard would
  // deliver them; waits until the field has taken them or stopped growing.
  void Type(HWND field, const std::string& text) {
    for (unsigned char c : text) PostMessageA(field, WM_CHAR, c, 1);
    LRESULT last = -1;
    DWORD_PTR length = 0;
    e2e::WaitUntil(
        [&] {
          SendMessageTimeoutA(field, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 2000, &length);
          if (LRESULT(length) >= LRESULT(text.size())) return true;
          const bool settled = LRESULT(length) == last;
          last = LRESULT(length);
          Sleep(200);
          return settled;
        },
        10000);
  }
  // Short texts typed or set, long ones pasted, as a user would give them.
  void Fill(HWND field, const std::string& text) {
    if (text.size() <= 60 && Chance(50)) {
      e2e::SetControlText(GetParent(field), GetDlgCtrlID(field), "");
      Type(field, text);
    } else if (text.size() <= 60) {
      e2e::SetControlText(GetParent(field), GetDlgCtrlID(field), text);
    } else {
      Paste(field, text);
    }
  }

  void CalculatorFields() {
    for (int id : {IDC_VOUT, IDC_IOUT, IDC_R1}) {
      if (Chance(25)) continue;
      const std::string text = Hostile();
      log_.Add("  field " + std::to_string(id) + " " + Shown(text));
      Fill(app_.Control(id), text);
    }
    if (Chance(80)) app_.Click(IDC_GENERATE);
  }

  void Calculation() {
    static const char* const rows[][3] = {
        {"6", "0.5", "1k"}, {"6", "0.05", "1k"}, {"36", "2", "1"}, {"2.78", "1", "1k"},
        {"12", "0.0051", "2k2"}, {"6,9", "0,45", "820"}, {"5 V", "300m", "100"},
    };
    const auto& row = OneOf(rows);
    log_.Add(std::string("  Vout ") + row[0] + ", Iout " + row[1] + ", R1 " + row[2]);
    app_.SetText(IDC_VOUT, row[0]);
    app_.SetText(IDC_IOUT, row[1]);
    app_.SetText(IDC_R1, row[2]);
    app_.Click(IDC_GENERATE);
    if (strcmp(row[1], "0.05") == 0 || strcmp(row[1], "0.0051") == 0) Expect("Attention !");
  }

  void Schematic() {
    for (int i = Uniform(1, 3); i > 0; --i) {
      app_.Click(IDC_SCHEMATIC);
      Sleep(Uniform(0, 400));
    }
  }

  void Vote() {
    app_.Click(Chance(70) ? IDC_HEROES : IDC_VIEW_FRAME);
    HWND vote = WaitForVisibleDialog(kVoteCaption);
    if (!vote) {
      log_.Add("  no vote dialog");
      return;
    }
    for (int i = Uniform(1, 4); i > 0; --i) {
      switch (Uniform(0, 3)) {
        case 0:
          log_.Add("  Non jamais");
          app_.Click(IDC_VOTE_NEVER, vote);
          Expect("Non Merci !");
          break;
        case 1:
          log_.Add("  close the vote dialog");
          PostMessageA(vote, WM_CLOSE, 0, 0);
          Expect("Petit malin...");
          break;
        case 2:
          log_.Add("  Esc");
          app_.Click(IDCANCEL, vote);
          break;
        default:
          log_.Add("  a second vote dialog");
          app_.Click(IDC_HEROES);
          Sleep(300);
          break;
      }
    }
    log_.Add("  Ok je vote");
    for (HWND open : e2e::TopLevelWindows(app_.ProcessId(), "#32770", kVoteCaption)) {
      app_.Click(IDC_VOTE_OK, open);
    }
  }

  void RefusedClose() {
    PostMessageA(app_.MainDialog(), WM_CLOSE, 0, 0);
    Expect("Echec !");
  }

  // Keys the dialog manager handles, posted to one of the main dialog's
  // fields once it has the focus. No Tab: Tab and then Enter on " Quitter"
  // would end the run as a user would end the program.
  void Keys() {
    static const WORD keys[] = {VK_RETURN, VK_ESCAPE, VK_SPACE, VK_F4, VK_DELETE, VK_LEFT};
    HWND field = app_.Control(OneOf({IDC_VOUT, IDC_IOUT, IDC_R1, IDC_R2}));
    PostMessageA(app_.MainDialog(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(field), TRUE);
    for (int i = Uniform(1, 4); i > 0; --i) {
      const WORD key = OneOf(keys);
      log_.Add("  key " + std::to_string(key));
      PostMessageA(field, WM_KEYDOWN, key, 1);
      PostMessageA(field, WM_KEYUP, key, 0xC0000001);
    }
    Sleep(300);
  }

  HWND OpenRiddle() {
    app_.Click(IDC_RIDDLE);
    HWND riddle = WaitForVisibleDialog(kRiddleCaption);
    if (!riddle) log_.Add("  no riddle dialog");
    return riddle;
  }
  // Returns the text the field took: typed control characters are keys, not text.
  std::string Answer(HWND riddle, const std::string& text) {
    Fill(GetDlgItem(riddle, IDC_ANSWER), text);
    const std::string taken = e2e::WindowText(GetDlgItem(riddle, IDC_ANSWER));
    app_.Click(IDC_ANSWER_KNOWN, riddle);
    return taken;
  }

  void WrongAnswers() {
    HWND riddle = OpenRiddle();
    if (!riddle) return;
    static const char* const nearMisses[] = {"", "7", "42", "HaP", " 117", "117 ", "0x76", "0x 75",
                                       "118", "O75", "\xB5"};
    for (int i = Uniform(1, 3); i > 0; --i) {
      const std::string text = Chance(50) ? std::string(OneOf(nearMisses)) : Hostile();
      if (JudgeAnswer(text.c_str()) == AnswerVerdict::kRight) continue;
      log_.Add("  answer " + Shown(text));
      switch (JudgeAnswer(Answer(riddle, text).c_str())) {
        case AnswerVerdict::kTooShort:
          Expect(riddletext::kTooShortCaption);
          break;
        case AnswerVerdict::kWrong:
          Expect(riddletext::kWrongCaption);
          break;
        default:
          Sleep(200);
          break;
      }
    }
    if (Chance(50)) {
      log_.Add("  lol");
      app_.Click(IDC_LOL, riddle);
    } else {
      log_.Add("  close box");
      PostMessageA(riddle, WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    e2e::WaitUntil([&] { return !IsWindow(riddle); }, 5000);
  }

  // A right answer, then the save dialog: cancelled, a new name, a file
  // already there, or a pattern the dialog keeps for itself.
  void RightAnswer() {
    HWND riddle = OpenRiddle();
    if (!riddle) return;
    static const char* const right[] = {"0x75", "0X75", "75", "117"};
    const int form = Uniform(0, 3);
    log_.Add("  right answer, form " + std::to_string(form));
    Answer(riddle, right[form]);
    if (!Expect(riddletext::kWonCaption)) return;
    HWND save = WaitForVisibleDialog(riddletext::kSaveTitle);
    HWND field = save ? e2e::FileNameField(save) : nullptr;
    // Under Wine the field is an edit inside a combo box inside a ComboBoxEx32.
    if (field && e2e::ClassName(field) != "Edit") {
      HWND edit = nullptr;
      EnumChildWindows(field, FindEdit, reinterpret_cast<LPARAM>(&edit));
      field = edit;
    }
    if (!field) {
      log_.Add(save ? "  no file name field in the save dialog" : "  no save dialog");
      return;
    }
    const int choice = Uniform(0, 9);
    if (choice < 2) {
      log_.Add("  save dialog cancelled");
      PostMessageA(save, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      e2e::WaitUntil([&] { return !IsWindow(riddle); }, 5000);
      return;
    }
    std::string typed;
    bool pattern = false;
    if (choice < 5 && !expected_.empty()) {
      auto it = expected_.begin();
      std::advance(it, Uniform(0, int(expected_.size()) - 1));
      typed = it->second.path;
    } else if (choice == 9) {
      typed = root_.Path(OneOf({"*.bat", "b?tons", "*"}));
      pattern = true;
    } else {
      typed = NewName(field);
    }
    log_.Add("  typed into the save dialog " + Shown(typed));
    e2e::SetControlText(GetParent(field), GetDlgCtrlID(field), "");
    Type(field, typed);
    std::string taken = e2e::WindowText(field);
    if (taken != typed) log_.Add("  the field took " + std::to_string(taken.size()) + " characters");
    PostMessageA(save, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    if (!e2e::WaitUntil([&] { return !IsWindow(save); }, 5000)) {
      if (!pattern) log_.Add("  the save dialog stayed open");
      return;  // Tidy answers its boxes and cancels it
    }
    if (pattern) log_.Add("  the save dialog took a pattern as a name");
    // A path too long for Windows is refused whole (the field keeps one
    // character more than fits, so a longer one stays too long): no file.
    const bool fits = SaveNameFits("", taken.c_str());
    if (!fits) log_.Add("  refused as too long");
    // Windows drops the blanks and dots a name ends with.
    while (!taken.empty() && (taken.back() == ' ' || taken.back() == '.')) taken.pop_back();
    // The program now has the path: the model says what the file must hold.
    if (!pattern && fits) Award(taken);
    e2e::WaitUntil(
        [&] {
          for (HWND box : e2e::TopLevelWindows(app_.ProcessId())) {
            if (box != app_.MainDialog() && IsMessageBox(box)) AnswerAnyBox(box);
          }
          return !IsWindow(riddle);
        },
        15000);
  }

  // A new file name in one of the folders, sometimes as long as still fits.
  std::string NewName(HWND field) {
    static const char* const pieces[] = {"pseudo", "b\xE2tons", "\xE9t\xE9", " ", "-", "_",
                                         "(1)", "'", "&", "%", "#", "!", "~", ".", "KZ", "\xE7" "a",
                                         "+", "=", "[x]", ";", ","};
    const std::string folder = Chance(50) ? root_.Path("") : subfolder_ + "\\";
    std::string name = "n" + std::to_string(++names_);
    const DWORD_PTR limit = SendMessageA(field, EM_GETLIMITTEXT, 0, 0);
    // Beyond 255 characters the name is only typed when the field limits its length.
    const size_t most = limit > 0 && limit <= MAX_PATH ? 330 : 255;
    const size_t length = Chance(25) ? Uniform(200, int(most)) : Uniform(12, 60);
    while (folder.size() + name.size() < length) name += OneOf(pieces);
    name = name.substr(0, length - folder.size());
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    if (Chance(50)) name += ".bat";
    return folder + name;
  }

  std::string Key(const std::string& path) const {
    std::string key = path;
    CharLowerBuffA(&key[0], DWORD(key.size()));
    return key;
  }
  void Prepare(const std::string& path, const std::string& bytes, bool batonFile, int count) {
    e2e::WriteFileBytes(path, bytes);
    Expected expected;
    expected.path = path;
    expected.batonFile = batonFile;
    expected.count = count;
    expected.bytes = bytes;
    expected_[Key(path)] = expected;
  }
  // The right answer was saved into `path`.
  void Award(const std::string& path) {
    auto found = expected_.find(Key(path));
    if (found == expected_.end()) {
      Expected created;
      created.path = path;
      created.count = 1;
      created.hasRiddle = true;
      expected_[Key(path)] = created;
      ++batonsWon_;
      return;
    }
    Expected& expected = found->second;
    if (expected.batonFile && !expected.hasRiddle) {
      ++expected.count;
      expected.hasRiddle = true;
      ++batonsWon_;
    }
  }

  // `batons show PATH` run as a program; its count, or -1.
  int RunBatons(const std::string& path, std::string* report) {
    const std::string tool = Environment("VOLTAMIRE_BATONS", "");
    const std::string output = root_.Path("..\\soak-batons-" + std::to_string(GetCurrentProcessId()) + ".txt");
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string commandLine = "\"" + tool + "\" show \"" + path + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION process = {};
    const bool started = CreateProcessA(tool.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    CloseHandle(out);
    if (!started) {
      *report = "cannot start " + tool;
      return -1;
    }
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    *report = e2e::ReadFileBytes(output);
    DeleteFileA(output.c_str());
    return BatonCountFromReport(*report);
  }

  App& app_;
  std::mt19937 random_;
  ActionLog& log_;
  e2e::TempFolder root_;
  std::string subfolder_;
  std::map<std::string, Expected> expected_;  // by Key(path)
  std::map<std::string, int> counts_;
  std::map<std::string, int> unknownBoxes_;
  int actions_ = 0;
  int boxesAnswered_ = 0;
  int names_ = 0;
  int batonsWon_ = 0;
};

SoakActions::SoakActions(App& app, uint32_t start, ActionLog& log)
    : run_(new Run(app, start, log)) {}
SoakActions::~SoakActions() = default;
void SoakActions::PrepareFolders() { run_->PrepareFolders(); }
void SoakActions::Tour() { run_->Tour(); }
void SoakActions::RandomAction() { run_->RandomAction(); }
bool SoakActions::Tidy(int timeoutMs) { return run_->Tidy(timeoutMs); }
std::vector<std::string> SoakActions::CheckFiles(int* batonFilesChecked) {
  return run_->CheckFiles(batonFilesChecked);
}
void SoakActions::RemoveFolders() { run_->RemoveFolders(); }
const std::map<std::string, int>& SoakActions::Counts() const { return run_->Counts(); }
const std::map<std::string, int>& SoakActions::UnknownBoxes() const { return run_->UnknownBoxes(); }
int SoakActions::Done() const { return run_->Done(); }
int SoakActions::BatonsWon() const { return run_->BatonsWon(); }
