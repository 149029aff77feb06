/*
 * Judges a typed riddle answer and records a baton award in a file chosen by the user. AwardBaton
 * reads an existing file: it rejects the file when it is foreign, altered or of a later version,
 * and refuses a second baton for this riddle. Otherwise it appends a record and rewrites the file.
 * When no file can be opened, it creates one owned by the path's last component. The returned
 * Award holds a heap owner string that FreeAward releases. AwardStatusText and AwardMessage turn a
 * result into the text to show.
 */
#include "riddle/award.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "riddle/heap_text.h"
#include "riddle/save_file.h"

namespace riddletext {
const char kRiddleId[] = "Voltamire";
const char kQuestion[] = "Quel nombre de permet de cracker ?";
const char kAuthor[] = "Quarvel";

const char kTooShort[] = "Stupid : Tu n'as rien entré...";
const char kTooShortCaption[] = "...";
const char kNotVortigo[] = "Eh oh c'est pas le BDE Vortigo ici !";
const char kHap[] = "Go R+V :hap:";
const char kWrong[] = "Mauvaise réponse...";
const char kWrongCaption[] = "eh non...";
const char kWrongStatus[] = "Echec : Vous n'avez pas reussi à répondre...";
const char kWon[] =
    "Bien joué vous avez gagné 1 baton !\nSelectionnez maintenant le fichier où est crypté votre "
    "nombre de bâtons... Si vous n'en n'avez pas encore indiquez juste votre surnom il sera "
    "stocké dans le fichier créée !";
const char kWonCaption[] = "Contragulations !";
const char kWonStatus[] = "Bien joué vous avez gagné 1 bâton !";
const char kLol[] = "C'est tout ? pas de réponse plus constructive ?";
const char kSaveFilter[] = "Bâtons Files\0*\0";
const char kSaveTitle[] = "Selectione le fichier des batons cryptées ou entre ton nom !";
const char kLaterVersion[] = "La version de ce programme ne supporte que les fichier de l'année 2012";
const char kAltered[] = "Vous avez tentez de hacker le fichier malheuresement c'est ratée...";
const char kForeign[] = "Ce fichier n'est pas un fichier de bâtons BDE KZ313...";
const char kAlreadyAwarded[] = "Désolé seul 1 bâton par énigme est autorisé...";
const char kNotWritten[] = "Des forces occultes (Avast) empêche le fichier de s'écrire...";
const char kSaveDialogFailed[] =
    "La fenêtre de choix du fichier a planté...\nTon bâton n'a pas été enregistré, réessaie avec "
    "un nom plus court !";
const char kSaveDialogFailedCaption[] = "Oups...";
const char kNotSaved[] = "Echec : ton bâton n'a pas été enregistré...";
}  // namespace riddletext

namespace {

const char* const kRightAnswers[] = {"0x75", "75", "117"};

// The owner string is passed through AppendText so the Award holds a heap string of its own, which
// FreeAward frees. The file's own owner can then be released separately.
Award Outcome(AwardResult result, const char* owner = nullptr, uint32_t total = 0) {
  return Award{result, owner ? AppendText(nullptr, owner) : nullptr, total};
}

bool HoldsThisRiddle(const BatonFile& file) {
  for (uint32_t i = 0; i < file.count; ++i) {
    // Records without a riddle id are skipped rather than compared.
    if (file.records[i].riddleId && strcmp(file.records[i].riddleId, riddletext::kRiddleId) == 0) {
      return true;
    }
  }
  return false;
}

// The temporary record is freed whether or not it was appended.
bool AppendThisRiddle(BatonFile* file, const char* answer, const SYSTEMTIME& now) {
  BatonRecord record = MakeBatonRecord(riddletext::kRiddleId, riddletext::kQuestion,
                                       riddletext::kAuthor, answer, now);
  const bool appended = record.riddleId && AppendBatonRecord(file, record);
  FreeBatonRecord(&record);
  return appended;
}

Award AddToExisting(FILE* in, const char* path, const char* answer, const SYSTEMTIME& now) {
  BatonFile file;
  const int code = ReadBatonFile(in, &file);
  // The stream is closed before the switch, so every return path has already closed it.
  fclose(in);
  switch (code) {
    case kBatonFileRead: break;
    case kBatonLaterVersion: return Outcome(AwardResult::kLaterVersion);
    case kBatonForeign: return Outcome(AwardResult::kForeign);
    // Any read result other than the three named codes is treated as an altered file.
    default: return Outcome(AwardResult::kAltered);
  }
  Award award;
  if (HoldsThisRiddle(file)) {
    award = Outcome(AwardResult::kAlreadyAwarded);
  } else if (AppendThisRiddle(&file, answer, now) &&
             SaveBatonFile(path, file, SaveMode::kReplace)) {
    // The total is the record count after the append, so it includes the baton just won.
    award = Outcome(AwardResult::kAdded, file.owner, file.count);
  } else {
    award = Outcome(AwardResult::kNotWritten);
  }
  FreeBatonFile(&file);
  return award;
}

Award CreateNew(const char* path, const char* answer, const SYSTEMTIME& now) {
  // The file is zero-initialised, so the record list starts empty; only the magic, the year and
  // the owner are filled in.
  BatonFile file = {};
  memcpy(file.magic, kBatonMagic, sizeof kBatonMagic);
  file.year = kBatonYear;
  file.owner = AppendText(nullptr, OwnerFromPath(path));
  Award award;
  if (file.owner && AppendThisRiddle(&file, answer, now) &&
      SaveBatonFile(path, file, SaveMode::kCreate)) {
    award = Outcome(AwardResult::kCreated, file.owner, file.count);
  } else {
    award = Outcome(AwardResult::kNotWritten);
  }
  FreeBatonFile(&file);
  return award;
}

}  // namespace

AnswerVerdict JudgeAnswer(const char* typed) {
  // Answers of 0 or 1 characters are rejected before any allocation.
  if (strlen(typed) < 2) return AnswerVerdict::kTooShort;
  char* lowered = AppendText(nullptr, typed);
  // A failed copy counts as a wrong answer.
  if (!lowered) return AnswerVerdict::kWrong;
  // Comparison ignores ASCII case. For example, "0X75" is lowered to "0x75" and matches.
  LowerAscii(lowered);
  AnswerVerdict verdict = AnswerVerdict::kWrong;
  for (const char* right : kRightAnswers) {
    if (strcmp(lowered, right) == 0) verdict = AnswerVerdict::kRight;
  }
  // These two checks come after the right-answer loop, so they override its verdict.
  if (strcmp(lowered, "42") == 0) verdict = AnswerVerdict::kNotVortigo;
  if (strcmp(lowered, "hap") == 0) verdict = AnswerVerdict::kHap;
  free(lowered);
  return verdict;
}

// Checks that the path the typed name would resolve to fits in kSavePathSize characters,
// terminating zero included.
bool SaveNameFits(const char* folder, const char* typed) {
  const size_t length = strlen(typed);
  const size_t most = static_cast<size_t>(kSavePathSize) - 1;  // characters before the zero
  const bool withDrive = length >= 2 && typed[1] == ':';
  if (withDrive) return length <= most;
  // A name starting with a backslash has two characters reserved in front of it.
  if (typed[0] == '\\') return length + 2 <= most;
  const size_t folderLength = strlen(folder);
  const bool separated =
      folderLength > 0 && (folder[folderLength - 1] == '\\' || folder[folderLength - 1] == '/');
  // A folder without a trailing separator needs one added between it and the name. For example,
  // folder "C:\\saves" (8 characters) plus name "nick" (4) counts 8 + 1 + 4 = 13.
  return folderLength + (folderLength > 0 && !separated ? 1 : 0) + length <= most;
}

// Returns a pointer into `path` just past its last backslash or slash, with no copy. For example,
// "C:\\saves\\nick" gives "nick". A path ending in a separator gives an empty string.
const char* OwnerFromPath(const char* path) {
  const char* owner = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '\\' || *p == '/') owner = p + 1;
  }
  return owner;
}

Award AwardBaton(const char* path, const char* answer, const SYSTEMTIME& now) {
  FILE* in = fopen(path, "rb");
  // The choice between updating and creating rests only on whether the file opens for reading.
  return in ? AddToExisting(in, path, answer, now) : CreateNew(path, answer, now);
}

void FreeAward(Award* award) {
  free(award->owner);
  award->owner = nullptr;
}

// Returns null for the two success results; their text comes from AwardMessage.
const char* AwardStatusText(AwardResult result) {
  switch (result) {
    case AwardResult::kLaterVersion: return riddletext::kLaterVersion;
    case AwardResult::kAltered: return riddletext::kAltered;
    case AwardResult::kForeign: return riddletext::kForeign;
    case AwardResult::kAlreadyAwarded: return riddletext::kAlreadyAwarded;
    case AwardResult::kNotWritten: return riddletext::kNotWritten;
    case AwardResult::kCreated:
    case AwardResult::kAdded: break;
  }
  return nullptr;
}

// Returns a heap string built with AppendText, or null for results other than created and added.
char* AwardMessage(const Award& award) {
  if (award.result == AwardResult::kCreated) {
    return AppendText(AppendText(nullptr, award.owner),
                      " vous avez désormais 1 bâton dans votre fichier à bâtons... La course est "
                      "lancé au meilleurs bâtonneurs !");
  }
  if (award.result == AwardResult::kAdded) {
    char digits[16];
    // The 16-byte buffer holds any 32-bit total, which needs at most 10 digits.
    snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(award.total));
    char* message = AppendText(nullptr, award.owner);
    message = AppendText(message, " + 1 bâton pour vous !\nVous avez au total : ");
    message = AppendText(message, digits);
    return AppendText(message, " bâtons !");
  }
  return nullptr;
}
