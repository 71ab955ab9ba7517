// Writing ".cp" problem files, new files, and the clipboard form of a problem.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string_view>
#include <vector>

#include "board/chessboard.h"
#include "heuristics/special_heuristic_names.h"
#include "platform/file_ops.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/move_notation.h"
#include "problem/problem_file.h"
#include "problem/sort_indications.h"
#include "problem/tags_variants.h"
#include "problem/text_utils.h"
#include "problem/ui_texts.h"

namespace {

// A line end inside a text would end its line early and break the file on
// reading, so texts of one line are written with blanks in its place.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

std::string OneLineUtf8(const std::wstring& text) { return OneLine(WideToUtf8(text)); }

// Appends the text in UTF-8 as one line, without a whole converted copy
// beside the entry: a description may be as long as the file.
void AppendOneLineUtf8(std::string& out, const std::wstring& text) {
    constexpr size_t kPiece = size_t(1) << 16;
    size_t at = 0;
    while (at < text.size()) {
        size_t n = std::min(kPiece, text.size() - at);
        // A surrogate pair stays together (two-byte wide characters).
        if (sizeof(wchar_t) == 2 && at + n < text.size() && uint32_t(text[at + n - 1]) >= 0xD800 &&
            uint32_t(text[at + n - 1]) <= 0xDBFF)
            ++n;
        const size_t from = out.size();
        out += WideToUtf8(std::wstring_view(text).substr(at, n));
        for (size_t i = from; i < out.size(); ++i)
            if (out[i] == '\n' || out[i] == '\r') out[i] = ' ';
        at += n;
    }
}

// Bytes the UTF-8 form of the text takes (to reserve the room at once).
size_t Utf8Length(const std::wstring& text) {
    size_t bytes = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t c = uint32_t(text[i]);
        if (sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF) {
            bytes += 4;
            ++i;
        } else {
            bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        }
    }
    return bytes;
}

std::string Format(const char* format, long long value) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), format, value);
    return buffer;
}

// Long notation of a move of the start position. A pass or a square off the
// board would give a text the reader cannot read, so the squares are then
// written plainly.
std::string AnswerMoveText(const TChessboard& start, const TChessMove& move) {
    if (move.m_nFrom < 64 && move.m_nTo < 64 && move.m_nFrom != move.m_nTo) {
        char text[kMoveTextSize];
        MoveToText(move, text, uint8_t(start.m_aSquares[move.m_nFrom] & 0x1F), start.m_aSquares[move.m_nTo] != 0);
        return text;
    }
    std::string text;
    for (uint8_t square : {move.m_nFrom, move.m_nTo}) {
        if (!text.empty()) text += '-';
        text += char('a' + (FileOf(square & 63)));
        text += char('1' + (RankOf(square & 63)));
    }
    return text;
}

std::string MoveListText(const TChessboard& start, const std::vector<TChessMove>& moves) {
    std::string text;
    for (size_t i = 0; i < moves.size(); ++i) {
        if (i) text += ", ";
        text += " " + AnswerMoveText(start, moves[i]);
    }
    return text;
}

// The moves from the start position to the current one, oldest first.
std::string GameMovesText(const TChessProblem& problem) {
    std::vector<const TChessboard*> chain;
    for (const TChessboard* p = problem.m_pCurrentPosition; p && p->m_pParent; p = p->m_pParent) chain.push_back(p);
    std::string text;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const TChessboard& after = **it;
        const TChessboard& before = *after.m_pParent;
        const TChessMove& move = after.m_move;
        if (move.m_nFrom >= 64 || move.m_nTo >= 64) continue;
        const uint8_t piece = before.m_aSquares[move.m_nFrom];
        const bool enPassant = (piece & 0x1F) == PK_PAWN && FileOf(move.m_nFrom) != FileOf(move.m_nTo) &&
                               before.m_aSquares[move.m_nTo] == 0;
        const bool capture = (before.m_aSquares[move.m_nTo] != 0 && move.m_nFrom != move.m_nTo) || enPassant;
        char buffer[kMoveTextSize];
        MoveToText(move, buffer, piece, capture);
        text += " ";
        text += buffer;
    }
    return text;
}

bool IsIdentifierText(const char* text) {
    if (!text || !IsAsciiAlnum(*text)) return false;
    for (const char* p = text; *p; ++p)
        if (!IsAsciiAlnum(*p) && *p != '_' && *p != '^') return false;
    return true;
}

// `flags`: the problem's option flags, with any the caller adds.
std::string OptionsText(const TChessProblem& p, uint32_t flags) {
    std::string text;
    for (const TOptionKeyword& option : GetOptionKeywords()) {
        if (option.m_bAlias) continue;
        const std::string written = option.m_szWritten;
        switch (option.m_kind) {
        case TOptionKind::Flag:
        case TOptionKind::UseMainVariant:
            if (flags & option.m_nFlag) text += written;
            break;
        case TOptionKind::StopOn4Sol:
            if (p.m_bStopOn4Sol) text += written;
            break;
        case TOptionKind::UsePredefined:
            if (p.m_bUsePredefinedSettings) text += written;
            break;
        case TOptionKind::GuiCheck:
            if (flags & option.m_nFlag) {
                text += written;
                if (p.m_shGuiCheckDepth > 1) text += Format(" %lld", p.m_shGuiCheckDepth);
            }
            break;
        case TOptionKind::Threads:
            if (p.m_nThreads != 255) {
                text += written + Format(" %lld", p.m_nThreads);
                if (p.m_nThreadLevels != 255) text += Format("^%lld", p.m_nThreadLevels);
            }
            break;
        case TOptionKind::Requires:
            for (const std::string& name : p.m_requires) text += written + " " + OneLine(name);
            break;
        case TOptionKind::AllSolutionsRequires:
            for (const std::string& name : p.m_allSolutionsRequires) text += written + " " + OneLine(name);
            break;
        // Numbers below 0 mean "not set"; the reader never gives one.
        case TOptionKind::GlobRegMB:
            if (p.m_nGlobRegMB >= 0) text += written + Format(" %lld", p.m_nGlobRegMB);
            break;
        case TOptionKind::SchedulerLevels:
            if (p.m_shSchedulerLevels >= 0) text += written + Format(" %lld", p.m_shSchedulerLevels);
            break;
        case TOptionKind::LichessLevels:
            if (p.m_shLichessLevels >= 0) text += written + Format(" %lld", p.m_shLichessLevels);
            break;
        case TOptionKind::StopRelaxHeuristics:
            if (p.m_bStopRelaxHeuristicsOnFirstSolution) text += written;
            break;
        }
    }
    // Special-heuristic clauses, in the reader's syntax.
    for (const auto& [bit, params] : p.m_heuristicParams) {
        const char* name = GetSpecialHeuristicName(bit);
        // A name that is not one token could not be read back.
        if (!IsIdentifierText(name)) continue;
        text += " ";
        text += name;
        text += params == "OFF" ? " OFF" : " (" + OneLine(params) + ")";
    }
    return text;
}

// The position part of the body. Piece lists are read without a validity
// test but a FEN placement is not, so a position the FEN reader would refuse
// is written as piece lists; otherwise the saved file could not be read.
// The white list cannot be empty: without white men the placement is
// written, which the reader skips and keeps instead of stopping at it.
std::string PositionText(const TChessboard& start) {
    const std::string placement = ToFENString(start, true);
    if (IsValidFEN(placement)) return "\tFEN: " + placement + "\n";
    std::string lists[2];
    for (int square = 0; square < 64; ++square) {
        const uint8_t code = start.m_aSquares[square];
        const uint8_t colour = code & 0xC0;
        if (colour != 0x40 && colour != 0x80) continue;
        std::string piece;
        if ((code & 0x1F) != PK_PAWN) {
            const char letter = PieceKindLetter(code & 0x1F);
            if (letter == 'E' || letter == ' ') continue;
            piece += letter;
        }
        piece += char('a' + FileOf(square));
        piece += char('1' + RankOf(square));
        std::string& list = lists[colour == 0x80 ? 1 : 0];
        if (!list.empty()) list += ", ";
        list += piece;
    }
    if (lists[0].empty()) return "\tFEN: " + placement + "\n";
    return "\tWhite: " + lists[0] + "\n\tBlack: " + lists[1] + "\n";
}

const std::string kUtf8FileHeader = "UTF-8\n\n";

[[noreturn]] void ReportFileTooLarge(const std::filesystem::path& path, uintmax_t limit) {
    constexpr uintmax_t kMiB = uintmax_t(1) << 20;
    const std::string mib = limit % kMiB == 0 ? std::to_string(limit / kMiB) + " MiB" : std::to_string(limit) + " B";
    const std::string where = path.string();
    const std::string text = SelectTextByLanguage(
        "Pliku nie zapisano: byłby większy niż " + mib +
            ", a tak dużego pliku zadań program nie otworzy ponownie. Plik na dysku pozostał bez zmian:\n" + where +
            "\nSkróć długie opisy albo podziel zbiór na kilka plików.",
        "The file was not saved: it would be larger than " + mib +
            ", and the program cannot open so large a problem file again. The file on disk is unchanged:\n" + where +
            "\nShorten long descriptions or divide the collection into several files.",
        "Файл не збережено: він був би більшим за " + mib +
            ", а такого великого файлу задач програма знову не відкриє. Файл на диску не змінено:\n" + where +
            "\nСкоротіть довгі описи або розділіть збірку на кілька файлів.");
    WindowHost().ShowWarning(Utf8ToWide(text), BoxCaption(TBoxKind::Error, LanguageId.load()));
    throw TProblemFileTooLarge(text);
}

bool HasSortIndicationItems(const TSortIndications& indications) {
    for (const auto& [number, items] : indications.m_mapByMove)
        if (!items.empty()) return true;
    return false;
}

} // namespace

std::filesystem::path SetCommentFileSuffix(const std::filesystem::path& path, bool on) {
    std::string text = path.string();
    const bool hasX = !text.empty() && text.back() == 'x';
    if (on && !hasX) text += 'x';
    if (!on && hasX) text.pop_back();
    return std::filesystem::path(text);
}

std::string ProblemFileEntryText(const TChessProblem& p, bool withComments, uint32_t extraOptionFlags) {
    const TChessboard& start = *p.m_pStartPosition;
    std::string out = "\n";
    const long long number = p.m_nNumber;
    if (p.m_nProblemType == 2)
        out += Format("%lld s#", number) + Format("%lld", p.m_shPlies / 2);
    else if (p.m_nProblemType == 4)
        out += Format("%lld ", number);
    else
        out += Format("%lld #", number) + Format("%lld", (p.m_shPlies + 1) / 2);
    out += OptionsText(p, p.m_nOptionFlags | extraOptionFlags);
    out += "\n";

    if (!p.m_tags.empty()) {
        out += "//#TAGS\n";
        for (const std::wstring& tag : p.m_tags) out += "//#" + OneLineUtf8(tag) + "\n";
    }
    if (!p.m_variants.empty()) {
        out += "//!VARIANTS\n";
        for (const auto& [name, variant] : p.m_variants)
            out += "//!" + OneLineUtf8(variant.ToText(withComments, 1, false)) + "\n";
        out += "//!ENDVARIANTS\n";
    }
    if (HasSortIndicationItems(p.m_sortIndications))
        out += "//@SortIndications: " + OneLine(SortIndicationsToText(p.m_sortIndications)) + "\n";

    out += "{\n";
    if (!p.m_description.empty()) {
        out.reserve(out.size() + Utf8Length(p.m_description) + 256);
        out += "\tDescription: ";
        AppendOneLineUtf8(out, p.m_description);
        out += "\n";
    }
    out += PositionText(start);
    if (p.m_nOptionFlags & OF_ANSWER) {
        out += "\tAnswer: " + MoveListText(start, p.m_answerMoves.m_moves) + "\n";
    } else if (p.m_nOptionFlags & OF_EXPECTEDSORTWHITEMOVES) {
        // The reader takes one answer section; the expected order is kept
        // when there is no answer to write.
        out += (p.m_nOptionFlags & OF_EXPECTEDSORTWHITEMOVESONLY) ? "\tExpectedSortWhiteMovesOnly: "
                                                          : "\tExpectedSortWhiteMoves: ";
        out += MoveListText(start, p.m_expectedSortWhiteMoves.m_moves) + "\n";
    }
    if (p.m_nProblemType == 4 && p.m_pCurrentPosition && p.m_pCurrentPosition != p.m_pStartPosition) {
        const std::string moves = GameMovesText(p);
        if (!moves.empty()) out += "   Moves:    " + moves + "\n";
    }
    out += "}\n";
    return out;
}

namespace {

// Writes the problems in the order of their numbers and the kept texts where
// they read back to the same collection and the same kept texts.
template <typename TPut>
bool PutProblemsAndKeptTexts(const TProblemMap& problems, bool withComments, const TSkippedProblems* pKept,
                             TPut&& put) {
    std::vector<const TSkippedProblem*> kept;
    if (pKept)
        for (const TSkippedProblem& k : *pKept) kept.push_back(&k);
    // Placed by its number: a text that a later problem of its number
    // replaced (just before that problem, so it still wins on reading), and
    // a refused problem whose text starts with its number, ends at its
    // body's "}" and is the only one of its number (among the problems, so
    // it stays between its neighbours). Any other kept text follows all
    // problems in its file order, where the file had it read as it is.
    std::map<int64_t, int> keptOfNumber;
    for (const TSkippedProblem* k : kept) ++keptOfNumber[k->m_nNumber];
    auto hasProblem = [&](int64_t number) {
        if (number < 0 || number > INT_MAX) return false;
        const auto it = problems.find(int(number));
        return it != problems.end() && it->second != nullptr;
    };
    auto byNumber = [&](const TSkippedProblem& k) {
        if (k.m_bReplaced) return hasProblem(k.m_nNumber);
        if (k.m_bToEndOfFile || k.m_nNumber < 0 || keptOfNumber[k.m_nNumber] != 1 || hasProblem(k.m_nNumber))
            return false;
        const std::string digits = std::to_string(k.m_nNumber);
        return k.m_sText.compare(0, digits.size(), digits) == 0 && k.m_sText.size() > digits.size() &&
               std::strchr(" \t\r\n", k.m_sText[digits.size()]) != nullptr;
    };
    std::map<const TSkippedProblem*, bool> placed;
    for (const TSkippedProblem* k : kept) placed[k] = byNumber(*k);
    // Texts of one place keep their order in the file.
    std::stable_sort(kept.begin(), kept.end(), [&](const TSkippedProblem* a, const TSkippedProblem* b) {
        const bool placedA = placed[a], placedB = placed[b];
        if (placedA != placedB) return placedA;
        if (!placedA || a->m_nNumber == b->m_nNumber) return false;
        return a->m_nNumber < b->m_nNumber;
    });
    auto next = kept.begin();
    auto putKeptBefore = [&](int64_t number) {
        for (; next != kept.end(); ++next) {
            const TSkippedProblem& k = **next;
            if (number != INT64_MAX && (!placed[&k] || k.m_nNumber > number || (k.m_nNumber == number && !k.m_bReplaced)))
                break;
            if (!put("\n" + k.m_sText + (k.m_sLineEnd == "\r\n" ? "\r\n" : "\n"))) return false;
        }
        return true;
    };
    for (const auto& [number, problem] : problems) {
        if (!problem) continue;
        if (!putKeptBefore(number)) return false;
        if (!put(ProblemFileEntryText(*problem, withComments))) return false;
    }
    return putKeptBefore(INT64_MAX);
}

} // namespace

std::string ProblemFileText(const TProblemMap& problems, bool withComments, const TSkippedProblems* pKept) {
    std::string text = kUtf8FileHeader;
    PutProblemsAndKeptTexts(problems, withComments, pKept, [&text](const std::string& piece) {
        text += piece;
        return true;
    });
    return text;
}

std::string SingleProblemFileText(const TChessProblem& problem, uint32_t extraOptionFlags) {
    return kUtf8FileHeader + ProblemFileEntryText(problem, true, extraOptionFlags);
}

void WriteProblemFile(const std::filesystem::path& path, const TProblemMap& problems, const TSkippedProblems* pKept) {
    const bool twoFiles = CommentCompatibilityMode.load() != 0;
    for (int pass = 0; pass < (twoFiles ? 2 : 1); ++pass) {
        const std::filesystem::path target = twoFiles ? SetCommentFileSuffix(path, pass == 0) : path;
        const bool withComments = pass == 0;
        // A crash or a full disk during the save leaves the old file whole:
        // the backup is made only once the new text is safely on the disk.
        // One problem's text at a time: the whole file is never held twice.
        // A file larger than the reader takes would lock the user out of the
        // collection: the save stops before it and the old file stays.
        const uintmax_t limit = ProblemFileLimit();
        uintmax_t bytes = 0;
        bool tooLarge = false;
        auto put = [&](std::FILE* file, const std::string& text) {
            if (text.size() > limit - bytes) {
                tooLarge = true;
                return false;
            }
            bytes += text.size();
            return std::fwrite(text.data(), 1, text.size(), file) == text.size();
        };
        auto write = [&](std::FILE* file) {
            if (!put(file, kUtf8FileHeader)) return false;
            // Problems the reader left out go back as they were read.
            return PutProblemsAndKeptTexts(problems, withComments, pKept,
                                           [&](const std::string& piece) { return put(file, piece); });
        };
        const bool written = ReplaceFileAtomically(
            target, write, [&target] { BackupWideFileToBAK(Utf8ToWide(target.string()), true); });
        // The file without comments is never longer than the one with them
        // (pass 0), so a refusal comes before anything is written.
        if (tooLarge) ReportFileTooLarge(target, limit);
        if (!written) throw "Error opening file: " + target.string();
    }
}

// The description line says where to click, in the language of the window.
std::string NewProblemFileText() {
    return "UTF-8\n1 #2\n{\n" + std::string(UiText(TUiText::NewProblemDescriptionHint)) + "\tWhite: Ke1\n\tBlack: Ke8\n}\n";
}

bool CreateNewProblemFile(const std::filesystem::path& path, int askMode) {
    // Opening the name to see whether it is taken would block on a FIFO.
    std::error_code taken;
    if (std::filesystem::exists(path, taken)) {
        if (askMode == 0) return false;
        if (askMode == 1) {
            const std::string question =
                SelectTextByLanguage("Plik ", "File ", "Файл ") + path.string() +
                SelectTextByLanguage(" już istnieje.\nCzy chcesz go zastąpić nowym plikiem?",
                                     " already exists.\nDo you want to replace it with a new file?",
                                     " вже існує.\nЗамінити його на новий файл?");
            if (!WindowHost().AskYesNo(Utf8ToWide(question), BoxCaption(TBoxKind::Question, LanguageId.load())))
                return false;
        }
    }
    const bool twoFiles = CommentCompatibilityMode.load() != 0;
    const std::string text = NewProblemFileText();
    bool ok = true;
    for (int pass = 0; pass < (twoFiles ? 2 : 1); ++pass) {
        const std::filesystem::path target = twoFiles ? SetCommentFileSuffix(path, pass == 0) : path;
        // A file it replaces stays whole until the new one is complete.
        if (!ReplaceFileAtomically(target, [&text](std::FILE* file) {
                return std::fwrite(text.data(), 1, text.size(), file) == text.size();
            }))
            ok = false;
    }
    return ok;
}

// ---- Clipboard form ----

namespace {

// The description of a position `played` half-moves after the problem's
// start, carrying the count in an "After n move(s): " prefix.
std::wstring DescriptionAfterMoves(const std::wstring& description, int pliesAtRoot, int pliesLeft) {
    const std::wstring after = L"After ";
    const size_t a = description.find(after);
    const size_t e1 = description.find(L" move(s): ");
    const size_t e2 = description.find(L" moves: ");
    const bool useMoves = e2 != std::wstring::npos && (e1 == std::wstring::npos || e2 < e1);
    const size_t ending = useMoves ? e2 : e1;
    const size_t endingLength = useMoves ? 8 : 10;
    auto before = [a](size_t e) { return e == std::wstring::npos || e < a; };
    long long prefixValue = 0;
    if (a != std::wstring::npos && ending != std::wstring::npos && !(before(e1) && before(e2)) &&
        ending >= a + after.size()) {
        const size_t digitsBegin = a + after.size();
        bool valid = true, star = false;
        long long t = 0;
        for (size_t i = digitsBegin; i < ending; ++i) {
            const wchar_t ch = description[i];
            if (ch >= L'0' && ch <= L'9') {
                if (t < 1000000) t = t * 10 + (ch - L'0');
            } else if (ch == L'*' && i + 1 == ending) {
                star = true;
            } else {
                valid = false;
                break;
            }
        }
        if (valid) prefixValue = star ? 2 * t - 1 : 2 * t;
    }
    std::wstring kept = description;
    long long c = pliesAtRoot - pliesLeft;
    if (prefixValue > 0) {
        kept = description.substr(ending + endingLength);
        c += prefixValue;
    }
    std::wstring text = L"After " + std::to_wstring((c + 1) / 2);
    if (c % 2 != 0) text += L"*";
    return text + L" move(s): " + kept;
}

} // namespace

std::wstring ProblemToText(const TChessboard& position, bool withVariants, int8_t variantNameMode, bool withTags) {
    const TChessProblem& problem = *position.m_pProblem;
    const bool atStart = position.m_shPliesLeft == position.m_shPliesAtRoot;
    std::wstring description = atStart ? problem.m_description
                                       : DescriptionAfterMoves(problem.m_description, position.m_shPliesAtRoot,
                                                               position.m_shPliesLeft);
    if (description.size() > 512) description.resize(512);
    for (wchar_t& ch : description)
        if (ch == L'\n' || ch == L'\r') ch = L' ';

    std::wstring text = L"#" + std::to_wstring(position.m_shPliesLeft / 2 + 1) + L"\n";
    if (withTags) text += TagsToText(problem.m_tags);
    if (withVariants && atStart) {
        text += VariantsToText(problem.m_variants, variantNameMode);
        if (HasSortIndicationItems(problem.m_sortIndications))
            text += L"//@SortIndications: " + Utf8ToWide(SortIndicationsToText(problem.m_sortIndications)) + L"\n";
    }
    text += L"{  Description: " + description + L"\n";
    text += L"  FEN: " + Utf8ToWide(ToFENString(position, true)) + L"\n";
    text += L"}";
    return text;
}

std::wstring PositionToProblemText(uint16_t pliesPlayed, uint16_t pliesLeft, const std::wstring& description,
                                   const uint8_t* squares) {
    try {
        TChessProblem problem;
        std::wstring text = L"After " + std::to_wstring((pliesPlayed + 1) / 2);
        if (pliesLeft % 2 == 0) text += L"*";
        problem.m_description = text + L" move(s): " + description;
        problem.m_shPlies = uint16_t(pliesLeft | 1);
        problem.m_shSearchPlies = problem.m_shPlies;
        TChessboard& start = *problem.m_pStartPosition;
        start.m_shPliesLeft = pliesLeft;
        start.m_shPliesAtRoot = pliesLeft;
        for (int i = 0; i < 64; ++i) start.m_aSquares[i] = squares[i];
        return ProblemToText(start, true, 0, true);
    } catch (...) {
        return std::wstring();
    }
}
