// Wine's share of the memory a long soak gains: the main dialog's template
// under a procedure that does nothing, long texts pasted into its three
// calculator fields as the soak pastes them (random lengths up to 16 K
// characters, now and then 64 K; digits, or bytes of every value but zero),
// and the heaps counted every ROUNDS/10 pastes. No code of the program runs.
// HOW tells the part apart: paste (the clipboard, then WM_PASTE: what a user
// does), settext (WM_SETTEXT, no clipboard), clipboard (the text put on the
// clipboard and read back as Unicode, no field) or setclipboard (only put there).
// Usage: wineedit_memory [ROUNDS] [START] [HOW]   (1000, 1 and paste by default)
#include <windows.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "harness/heap_census.h"
#include "resources/resource.h"

namespace {

INT_PTR CALLBACK DoNothing(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

void Pump() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

bool PutOnClipboard(HWND owner, const std::string& text) {
  if (!OpenClipboard(owner)) return false;
  EmptyClipboard();
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  if (memory) {
    memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    if (!SetClipboardData(CF_TEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
  return memory != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(10, atoi(argv[1])) : 1000;
  std::mt19937 random(argc > 2 ? static_cast<unsigned>(atoi(argv[2])) : 1u);
  const std::string how = argc > 3 ? argv[3] : "paste";
  auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };

  char self[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, self, sizeof self);
  std::string census = self;
  census = census.substr(0, census.find_last_of('\\') + 1) + heapcensus::kFileName;
  HMODULE module = LoadLibraryA(census.c_str());
  using Count = void (*)(heapcensus::Counts*);
  const auto count = module ? reinterpret_cast<Count>(
                                  reinterpret_cast<void*>(GetProcAddress(module, heapcensus::kCountProcedure)))
                            : nullptr;
  if (!count) {
    printf("wineedit_memory: %s not found\n", census.c_str());
    return 1;
  }
  HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_MAIN), nullptr,
                                   DoNothing, 0);
  if (!dialog) return 1;
  ShowWindow(dialog, SW_SHOW);
  Pump();

  printf("%s, %d rounds\n", how.c_str(), rounds);
  printf("%8s %14s %16s %18s\n", "pastes", "C runtime KB", "other heaps KB", "private memory KB");
  auto report = [&](int done) {
    heapcensus::Counts figures;
    count(&figures);
    printf("%8d %14lu %16lu %18lu\n", done, figures.crtBusyKb, figures.otherBusyKb, figures.privateKb);
  };
  report(0);
  for (int done = 1; done <= rounds; ++done) {
    const int length = uniform(1, 100) <= 5 ? 65536 : uniform(100, 16384);
    std::string text(length, char('0' + uniform(0, 9)));
    if (uniform(0, 1)) {
      for (char& c : text) c = char(uniform(1, 255));
    }
    const int fields[] = {IDC_VOUT, IDC_IOUT, IDC_R1};
    const HWND field = GetDlgItem(dialog, fields[uniform(0, 2)]);
    if (how == "settext") {
      SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    } else if (how == "setclipboard") {
      PutOnClipboard(dialog, text);
    } else if (how == "clipboard") {
      if (PutOnClipboard(dialog, text) && OpenClipboard(dialog)) {
        GetClipboardData(CF_UNICODETEXT);
        CloseClipboard();
      }
    } else {
      SetFocus(field);
      SendMessageA(field, EM_SETSEL, 0, -1);
      if (PutOnClipboard(dialog, text)) SendMessageA(field, WM_PASTE, 0, 0);
    }
    UpdateWindow(dialog);
    Pump();
    if (done % (rounds / 10) == 0) report(done);
  }
  DestroyWindow(dialog);
  return 0;
}
