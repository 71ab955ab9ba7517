// Development and benchmark tool: solves the problems of a ".cp" file, or the
// White-to-move positions of an EPD file, and prints one line per problem.
//
//   solve_file FILE.cp [--threads N] [--problem K]... [--stats]
//   solve_file --epd FILE.epd [--mates A-B] [--limit K] [--threads N] [--stats]
//   solve_file --list-ffm-variants   (prints the FindForcedMate variant table)
//
// Both forms also take --no-heuristics (the plain search), --keys (a "keys:"
// line per problem of a ".cp" file), --force-ffm KIND[,VERIFY] (FindForcedMate
// forced on at the root, kind 0-9, VerifyHeuristics -1, 0 or 1, default 1)
// and --ffm-only (with --force-ffm: no relaxation and no plain pass, so the
// keys are those the FindForcedMate pass proves). --first-solution solves the
// EPD positions for their first key only (the heuristic passes then end at
// the first key found instead of relaxing down to the plain pass).
// A problem whose file gives BruteForce or HybridBruteForce is solved as
// the window's solver thread solves it (SolveProblemHybrid), with its own
// thread count unless --threads gives one; --brute-force and
// --hybrid-brute-force give every EPD position that option ("first-pass:"
// line: the heuristic pass's time of a hybrid solve).
// --confirm (EPD form, needs a key) checks the first key with the plain
// search: every Black reply to it must leave a mate in N-1 that the search
// without heuristics finds ("confirm:" line per position). --levels L sets the
// multithreading levels (default 1; the program takes 2 on machines with more
// than 7 physical cores, with --threads then the threads of each level).
// --stop-after MS (EPD form) stops each solve after MS and prints how long the
// stop took; --paused P pauses it P ms first, --resumed R then resumes it and
// stops it R ms after the resume, as a user does in the window.
// The "stats:" line counts the nodes of the search and FindForcedMate
// ("nodes") and FindForcedMate's apart ("ffm-nodes"), each at three plies
// left or fewer, then every node of every
// thread at every depth: the white nodes, FindForcedMate's included, and the
// black nodes of the search ("all-nodes"). A "pass:"
// line per pass follows: its kind (other: the root's analysis and the work
// between passes), heuristic set, state word and relaxation step, its nodes
// (at every depth), the processor time of its threads, the wall time from
// its first thread's start to its last one's end, and the processor time
// per node.
//
// An EPD line of the chosen set that a problem file cannot hold is named on
// the standard error stream with its reason; a solve that --stop-after ended
// prints "stopped" (with the keys found until then), never "no solution".
//
// A problem of the ".cp" file that the reader leaves out (its position or
// text refused, or an earlier problem of a number used again: the later one
// is solved) is named on the standard error stream with its line and reason.
//
// Exit status: 0 when every "Test" passed (and every EPD position solved to
// its end got a key) and no problem asked for was left out, 1 otherwise, 2
// for a usage or file error.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/move_entry.h"
#include "problem/move_notation.h"
#include "problem/problem_file.h"
#include "problem/solve_problem.h"
#include "problem/text_utils.h"
#include "problem/tags_variants.h"
#include "heuristics/forced_find_forced_mate.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "search/ffm_variant_table.h"

namespace {

struct TOptions {
    std::string m_sFile;
    std::string m_sEpdFile;
    int m_nThreads = 0; // 0: the problem's own THREADS option, else 1
    int m_nLevels = 0;  // 0: the setting's multithreading levels
    std::set<int> m_problems;
    bool m_bStats = false;
    int m_nMatesFrom = 1;
    int m_nMatesTo = 1000;
    long m_nLimit = -1;
    bool m_bKeys = false;
    bool m_bFirstSolution = false; // EPD positions without AllSolutions
    TForcedFindForcedMate m_forcedFFM;
    uint32_t m_nRegisterLimitMiB = 0; // 0: the share of this machine's memory
    long m_nStopAfterMs = -1;         // >= 0: stop each EPD solve after that many ms
    long m_nPausedMs = 0;             // > 0: pause that long before the stop
    long m_nResumedMs = -1;           // >= 0: resume after the pause, stop that much later
    bool m_bConfirm = false;          // check the first key of each EPD line with the plain search
    const char* m_pszBruteForce = nullptr; // EPD: the option each position is given
};

int Usage() {
    std::fprintf(stderr,
                 "usage: solve_file FILE.cp [--threads N] [--problem K]... [--stats] [--no-heuristics]\n"
                 "       solve_file --epd FILE.epd [--mates A-B] [--limit K] [--threads N] [--stats]\n"
                 "                  [--no-heuristics] [--first-solution]\n");
    std::fprintf(stderr, "       both forms: [--keys] [--force-ffm KIND[,VERIFY]] [--ffm-only] "
                         "[--register-limit MIB]\n"
                         "                   [--levels L] (multithreading levels, 1 to 4)\n"
                         "       --epd only: [--stop-after MS [--paused MS [--resumed MS]]] (prints how "
                         "long each stop took, then the result)\n"
                         "                   [--confirm] (every Black reply to the first key "
                         "solved as #N-1 without heuristics)\n"
                         "                   [--brute-force | --hybrid-brute-force] (each position "
                         "given that option)\n");
    return 2;
}

bool ParseInt(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return end && end != text && *end == '\0';
}

bool ParseOptions(int argc, char** argv, TOptions& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        long v = 0;
        if (a == "--threads" && hasValue) {
            if (!ParseInt(argv[++i], v) || v < 1 || v > 254) return false;
            o.m_nThreads = int(v);
        } else if (a == "--levels" && hasValue) {
            if (!ParseInt(argv[++i], v) || v < 1 || v > 4) return false;
            o.m_nLevels = int(v);
        } else if (a == "--problem" && hasValue) {
            if (!ParseInt(argv[++i], v) || v < 0) return false;
            o.m_problems.insert(int(v));
        } else if (a == "--stats") {
            o.m_bStats = true;
        } else if (a == "--no-heuristics") {
            SpecialHeuristicsOff = 1;
        } else if (a == "--keys") {
            o.m_bKeys = true;
        } else if (a == "--first-solution") {
            o.m_bFirstSolution = true;
        } else if (a == "--force-ffm" && hasValue) {
            const std::string spec = argv[++i];
            const size_t comma = spec.find(',');
            long kind = 0, verify = 1;
            if (!ParseInt(spec.substr(0, comma).c_str(), kind) || kind < 0 || kind > 9) return false;
            if (comma != std::string::npos &&
                (!ParseInt(spec.substr(comma + 1).c_str(), verify) || verify < -1 || verify > 1))
                return false;
            o.m_forcedFFM.m_nKind = int8_t(kind);
            o.m_forcedFFM.m_nVerify = int8_t(verify);
        } else if (a == "--ffm-only") {
            o.m_forcedFFM.m_bOnlyFFMPass = 1;
        } else if (a == "--epd" && hasValue) {
            o.m_sEpdFile = argv[++i];
        } else if (a == "--mates" && hasValue) {
            const std::string range = argv[++i];
            const size_t dash = range.find('-');
            long from = 0, to = 0;
            if (dash == std::string::npos) {
                if (!ParseInt(range.c_str(), from)) return false;
                to = from;
            } else if (!ParseInt(range.substr(0, dash).c_str(), from) ||
                       !ParseInt(range.substr(dash + 1).c_str(), to)) {
                return false;
            }
            if (from < 1 || to < from) return false;
            o.m_nMatesFrom = int(from);
            o.m_nMatesTo = int(to);
        } else if (a == "--register-limit" && hasValue) {
            // 0 is refused, and so is a value that does not fit: it would
            // wrap round to a small limit or to 0 ("not given").
            if (!ParseInt(argv[++i], v) || v < 1 || v > long(UINT32_MAX)) return false;
            o.m_nRegisterLimitMiB = uint32_t(v);
        } else if (a == "--stop-after" && hasValue) {
            if (!ParseInt(argv[++i], v) || v < 0) return false;
            o.m_nStopAfterMs = v;
        } else if (a == "--paused" && hasValue) {
            if (!ParseInt(argv[++i], v) || v < 0) return false;
            o.m_nPausedMs = v;
        } else if (a == "--resumed" && hasValue) {
            if (!ParseInt(argv[++i], v) || v < 0) return false;
            o.m_nResumedMs = v;
        } else if (a == "--brute-force") {
            o.m_pszBruteForce = "BruteForce";
        } else if (a == "--hybrid-brute-force") {
            o.m_pszBruteForce = "HybridBruteForce";
        } else if (a == "--confirm") {
            o.m_bConfirm = true;
        } else if (a == "--limit" && hasValue) {
            if (!ParseInt(argv[++i], v) || v < 0) return false;
            o.m_nLimit = v;
        } else if (!a.empty() && a[0] != '-' && o.m_sFile.empty()) {
            o.m_sFile = a;
        } else {
            return false;
        }
    }
    return o.m_sEpdFile.empty() != o.m_sFile.empty();
}

// A problem solved by brute force, or by a heuristic pass and then brute
// force (the window's commands 234 and 288, or its file's options).
bool IsBruteForceProblem(const TChessProblem& problem) {
    return (problem.m_nOptionFlags & (OF_BRUTEFORCE | OF_HYBRIDBRUTEFORCE)) != 0;
}

void SetThreads(TChessProblem& problem, const TOptions& o) {
    // The threaded root driver is not the default of this tool; the
    // brute-force pass chooses its own threads.
    if (o.m_nThreads > 0)
        problem.m_nThreads = uint8_t(o.m_nThreads);
    else if (problem.m_nThreads == 255 && !IsBruteForceProblem(problem))
        problem.m_nThreads = 1;
}

// The judgement of the "Test" lines: the answer of the file, else the first
// move of the main variant.
bool TestFailed(const TChessProblem& problem, const std::vector<TChessMove>& result) {
    // The expected order of White's first moves, when the file gives one.
    if ((problem.m_nOptionFlags & OF_EXPECTEDSORTWHITEMOVES) && !problem.m_expectedSortWhiteMoves.m_moves.empty() &&
        problem.m_nExpectedSortVerdict.load() != 1)
        return true;
    // The "only" form stops after the order check; its keys are not judged.
    if (problem.m_nOptionFlags & OF_EXPECTEDSORTWHITEMOVESONLY) return false;
    if (problem.m_nOptionFlags & OF_ANSWER) return !SameMoveSet(result, problem.m_answerMoves.m_moves);
    const auto main = problem.m_variants.find(MainVariantName(LanguageId.load()));
    if (main == problem.m_variants.end() || main->second.m_moves.empty()) return false;
    const TChessMove& first = main->second.m_moves.front().m_move;
    return !(result.size() == 1 && result[0].m_nFrom == first.m_nFrom && result[0].m_nTo == first.m_nTo &&
             (result[0].m_nPromotion & 0x1F) == (first.m_nPromotion & 0x1F));
}

std::string UciText(const TChessMove& m);

void PrintStats(int number, const TChessProblem& problem, long long msec) {
    // A solve that ends in FindForcedMate passes counts its nodes there.
    std::printf("stats: problem %d nodes %llu msec %lld ffm-nodes %llu all-nodes %llu\n", number,
                static_cast<unsigned long long>(problem.m_nNodeCount.load() + problem.m_nFFMNodeCount.load()), msec,
                static_cast<unsigned long long>(problem.m_nFFMNodeCount.load()),
                static_cast<unsigned long long>(problem.m_passAccount.TotalNodes()));
    for (const TPassAccountRow& row : problem.m_passAccount.Rows()) {
        if (row.m_nNodes == 0 && row.m_nCpuNs == 0) continue;
        std::printf("pass: problem %d kind %s set 0x%x word 0x%x step %u nodes %llu cpu-ms %.1f wall-ms %.1f "
                    "ns-per-node %.0f\n",
                    number, PassKindName(row.m_kind), row.m_nSet, row.m_nWord, unsigned(row.m_nStep),
                    static_cast<unsigned long long>(row.m_nNodes), double(row.m_nCpuNs) / 1e6,
                    double(row.m_nWallNs) / 1e6, row.m_nNodes ? double(row.m_nCpuNs) / double(row.m_nNodes) : 0.0);
    }
}

// The window of a brute-force solve: it asks nothing and, with --stats,
// prints the heuristic pass's figures before the brute-force pass clears
// them, as the window shows the problem again between the two.
class TPhaseWindow : public TSolveWindow {
public:
    TPhaseWindow(int number, bool stats) : m_nNumber(number), m_bStats(stats) {}
    bool AskYesNo(const std::wstring&, const std::wstring&) override { return true; }
    void ShowInformation(const std::wstring&, const std::wstring&) override {}
    void PrepareProblemForDisplay(TChessProblem& problem) override;
    const int64_t* m_pElapsed = nullptr; // the hybrid driver's elapsed ms
    bool m_bHybrid = false;
    int64_t m_nFirstPassMs = -1; // set when a heuristic pass ran

private:
    int m_nNumber;
    bool m_bStats;
};

// Solves the problem the way the window's solver thread does it (and so
// the regression run): prepared first, then both passes with a window.
std::vector<TChessMove>& SolveBruteForce(TChessProblem& problem, std::vector<TChessMove>& result, int64_t& elapsed,
                                         TPhaseWindow& window) {
    problem.PrepareForSolving(0);
    elapsed = 0;
    window.m_pElapsed = &elapsed;
    window.m_bHybrid = (problem.m_nOptionFlags & OF_HYBRIDBRUTEFORCE) != 0;
    return SolveProblemHybrid(problem, result, elapsed, nullptr, false, &window, 0, false, nullptr, nullptr);
}

// The problems solved last stay with the caller (see main).
int SolveProblemFile(const TOptions& o, TProblemMap& problems) {
    TSkippedProblems skipped;
    try {
        LoadProblemFile(o.m_sFile, problems, false, nullptr, &skipped);
    } catch (const std::string& message) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    bool anyFailed = false;
    // A problem the reader left out (refused, or an earlier one of a number
    // used again) is named as the window names it; it is not solved.
    std::set<int64_t> notLoaded;
    for (const TSkippedProblem& problem : skipped) {
        std::string reason = problem.m_sReason;
        std::replace(reason.begin(), reason.end(), '\n', ' ');
        std::fprintf(stderr, "problem %lld, line %zu: not loaded: %s\n", static_cast<long long>(problem.m_nNumber),
                     problem.m_nLine, reason.c_str());
        if (o.m_problems.empty() || o.m_problems.count(int(problem.m_nNumber))) anyFailed = true;
        notLoaded.insert(problem.m_nNumber);
    }
    for (int wanted : o.m_problems) {
        if (!problems.count(wanted) && !notLoaded.count(wanted)) {
            std::fprintf(stderr, "problem %d: not in the file\n", wanted);
            anyFailed = true;
        }
    }
    for (auto& [number, pointer] : problems) {
        if (!o.m_problems.empty() && !o.m_problems.count(number)) continue;
        TChessProblem& problem = *pointer;
        SetThreads(problem, o);
        std::vector<TChessMove> result;
        int64_t elapsed = 0;
        TPhaseWindow window(number, o.m_bStats);
        const bool bruteForce = IsBruteForceProblem(problem);
        try {
            if (bruteForce)
                SolveBruteForce(problem, result, elapsed, window);
            else
                SolveProblem(problem, result, nullptr, &elapsed, false, nullptr, nullptr, 0, 0, nullptr);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "problem %d: %s\n", number, e.what());
            anyFailed = true;
            continue;
        } catch (const std::string& message) {
            std::fprintf(stderr, "problem %d: %s\n", number, message.c_str());
            anyFailed = true;
            continue;
        }
        if (TestFailed(problem, result)) anyFailed = true;
        if (bruteForce) {
            // The window's solve writes no result line: this one stands for it.
            std::string keys;
            for (const TChessMove& m : result) keys += " " + UciText(m);
            std::printf("%s: problem %d%s %s msec %lld\n",
                        (problem.m_nOptionFlags & OF_HYBRIDBRUTEFORCE) ? "hybrid-brute-force" : "brute-force", number,
                        keys.empty() ? " no solution" : (" keys" + keys).c_str(),
                        TestFailed(problem, result) ? "failed" : "ok", static_cast<long long>(elapsed));
            if (window.m_nFirstPassMs >= 0)
                std::printf("first-pass: problem %d msec %lld\n", number, static_cast<long long>(window.m_nFirstPassMs));
        }
        if (o.m_bKeys) {
            std::string keys;
            for (const TChessMove& m : result) keys += " " + UciText(m);
            std::printf("keys: problem %d%s\n", number, keys.c_str());
        }
        if (o.m_bStats) PrintStats(number, problem, elapsed);
        std::fflush(stdout);
    }
    return anyFailed ? 1 : 0;
}

void TPhaseWindow::PrepareProblemForDisplay(TChessProblem& problem) {
    // The heuristic pass's figures; its time is the hybrid driver's so far.
    if (m_bHybrid && m_pElapsed) {
        m_nFirstPassMs = *m_pElapsed;
        if (m_bStats) PrintStats(m_nNumber, problem, m_nFirstPassMs);
    }
    problem.PrepareForSolving(0);
}

// ---- EPD ----

// Asks a running solve to stop after a delay, as the window's Stop does (after
// a pause of pausedMs when that is not 0, and a resume resumedMs before the
// stop when that is not negative), and keeps the moment it asked.
class TDelayedStop {
public:
    using Clock = std::chrono::steady_clock;
    TDelayedStop(TChessProblem& problem, long delayMs, long pausedMs, long resumedMs) {
        if (delayMs < 0) return;
        m_thread = std::thread([this, &problem, delayMs, pausedMs, resumedMs] {
            std::unique_lock<std::mutex> lock(m_mutex);
            auto over = [this] { return m_bSolveOver; };
            if (m_cv.wait_for(lock, std::chrono::milliseconds(delayMs), over)) return;
            if (pausedMs > 0) {
                problem.RequestRunState(RS_PAUSE, -1);
                if (m_cv.wait_for(lock, std::chrono::milliseconds(pausedMs), over)) return;
                if (resumedMs >= 0) {
                    // As the window's Resume: only a pause is undone.
                    problem.LockRunState();
                    if (problem.m_nRunState.load() == RS_PAUSE) problem.m_nRunState = RS_RUN;
                    problem.UnlockRunState();
                    if (m_cv.wait_for(lock, std::chrono::milliseconds(resumedMs), over)) return;
                }
            }
            m_requested = Clock::now();
            m_bAsked = true;
            problem.RequestOutsideStop();
        });
    }
    ~TDelayedStop() { Finish(); }
    // Called when the solve has returned; answers the ms from the request to
    // now, or -1 when the solve ended before the request.
    long long Finish() {
        const Clock::time_point end = Clock::now();
        if (!m_thread.joinable()) return m_nTook;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bSolveOver = true;
        }
        m_cv.notify_all();
        m_thread.join();
        if (m_bAsked) m_nTook = std::chrono::duration_cast<std::chrono::milliseconds>(end - m_requested).count();
        return m_nTook;
    }

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bSolveOver = false;
    bool m_bAsked = false;
    Clock::time_point m_requested;
    long long m_nTook = -1;
};

// A window that asks nothing: the EPD lines replace the result lines.
class TQuietWindow : public TSolveWindow {
public:
    bool AskYesNo(const std::wstring&, const std::wstring&) override { return true; }
    void ShowInformation(const std::wstring&, const std::wstring&) override {}
    void PrepareProblemForDisplay(TChessProblem& problem) override { problem.PrepareForSolving(0); }
};

uint8_t CastlingBits(const std::string& field) {
    uint8_t bits = 0;
    for (char c : field) {
        switch (c) {
        case 'K': bits |= CR_WHITE_KING; break;
        case 'Q': bits |= CR_WHITE_QUEEN; break;
        case 'k': bits |= CR_BLACK_KING; break;
        case 'q': bits |= CR_BLACK_QUEEN; break;
        default: break;
        }
    }
    return bits;
}

std::string UciText(const TChessMove& m) {
    std::string t;
    for (uint8_t s : {m.m_nFrom, m.m_nTo}) {
        t += char('a' + FileOf(s));
        t += char('1' + RankOf(s));
    }
    switch (m.m_nPromotion & 0x1F) {
    case PK_QUEEN: t += 'q'; break;
    case PK_ROOK: t += 'r'; break;
    case PK_BISHOP: t += 'b'; break;
    case PK_KNIGHT: t += 'n'; break;
    default: break;
    }
    return t;
}

// "FEN fields... bm #N;": placement, side, castling, en passant and N.
bool ParseEpdLine(const std::string& line, std::string& placement, char& side, std::string& castling,
                  std::string& enPassant, int& mate) {
    std::istringstream in(line);
    if (!(in >> placement >> side >> castling >> enPassant)) return false;
    const size_t bm = line.find("bm #");
    if (bm == std::string::npos) return false;
    mate = std::atoi(line.c_str() + bm + 4);
    return true;
}

std::string LongMoveText(const TChessboard& position, const TChessMove& move) {
    char text[kMoveTextSize];
    MoveToText(move, text, position.m_aSquares[move.m_nFrom], position.m_aSquares[move.m_nTo] != 0);
    return text;
}

// The placements after the key and each of Black's legal replies; false when
// the key cannot be played. A position without a Black reply gives none.
bool PlacementsAfterKey(const TChessboard& start, const TChessMove& key, std::vector<std::string>& placements) {
    const TChessboard* afterKey = MakeMove(start, LongMoveText(start, key));
    if (!afterKey) return false;
    TChessboard copy = *afterKey;
    TChessMove replies[kMaxMoves];
    const uint8_t count = copy.GenerateLegalBlackMoves(replies);
    const TChessboard keyPosition = *afterKey;
    for (uint8_t i = 0; i < count; ++i) {
        const TChessboard* afterReply = MakeMove(keyPosition, LongMoveText(keyPosition, replies[i]));
        if (!afterReply) return false;
        placements.push_back(ToFENString(*afterReply, true));
    }
    return true;
}

// Solves each placement as a White-to-move mate in `mate` with the plain
// search; answers how many gave no key (every one for an empty list, which
// a key of a mate in more than one never leaves).
size_t CountUnconfirmedReplies(const std::vector<std::string>& placements, int mate, const TOptions& o,
                               TSolveWindow& window) {
    if (placements.empty() || mate < 1) return placements.empty() ? 1 : placements.size();
    const int savedOff = SpecialHeuristicsOff.load();
    SpecialHeuristicsOff = 1;
    size_t failed = 0;
    for (const std::string& placement : placements) {
        const std::string text = "UTF-8\n\n1 #" + std::to_string(mate) + "\n{\n\tFEN: " + placement + "\n}\n";
        TProblemMap problems;
        std::vector<TChessMove> result;
        try {
            ParseProblemFileText(text, problems);
            if (problems.size() != 1) throw std::runtime_error("unreadable placement");
            TChessProblem& problem = *problems.begin()->second;
            SetThreads(problem, o);
            problem.PrepareForSolving(0);
            int64_t elapsed = 0;
            SolveProblem(problem, result, &window, &elapsed, false, nullptr, nullptr, 0, 0, nullptr);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "confirm: %s: %s\n", placement.c_str(), e.what());
            result.clear();
        }
        if (result.empty()) {
            ++failed;
            std::printf("confirm: no mate in %d after %s\n", mate, placement.c_str());
        }
    }
    SpecialHeuristicsOff = savedOff;
    return failed;
}

int SolveEpdFile(const TOptions& o, TProblemMap& last) {
    std::ifstream in(o.m_sEpdFile);
    if (!in) {
        std::fprintf(stderr, "Cannot open %s\n", o.m_sEpdFile.c_str());
        return 2;
    }
    TQuietWindow window;
    long passed = 0, failed = 0, stopped = 0, solved = 0, unconfirmedKeys = 0;
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        if (o.m_nLimit >= 0 && solved >= o.m_nLimit) break;
        std::string placement, castling, enPassant;
        char side = 0;
        int mate = 0;
        if (!ParseEpdLine(line, placement, side, castling, enPassant, mate)) continue;
        if (side != 'w' || mate <= 0 || mate < o.m_nMatesFrom || mate > o.m_nMatesTo) continue;
        // A line of the chosen set that a problem file cannot hold is said, not
        // silently left out of the set's figures.
        auto skip = [&](const char* reason) {
            std::fprintf(stderr, "epd: line %d skipped: %s\n", lineNumber, reason);
        };
        if (enPassant != "-") {
            skip("an en-passant square, which a problem file cannot give");
            continue;
        }

        // The problem solved before goes now, outside the timed solves.
        last.clear();
        const std::string text = "UTF-8\n\n" + std::to_string(lineNumber) + " #" + std::to_string(mate) +
                                 (o.m_bFirstSolution ? "" : " AllSolutions") +
                                 (o.m_pszBruteForce ? std::string(" ") + o.m_pszBruteForce : std::string()) +
                                 "\n{\n\tFEN: " + placement + "\n}\n";
        TProblemMap problems;
        try {
            ParseProblemFileText(text, problems);
        } catch (...) {
            skip("a placement the problem files cannot hold");
            continue;
        }
        if (problems.size() != 1) {
            skip("a placement the problem files cannot hold");
            continue;
        }
        last = std::move(problems);
        TChessProblem& problem = *last.begin()->second;
        // A ".cp" position has the castling rights its placement shows.
        if (CastlingRightsOf(*problem.m_pStartPosition) != CastlingBits(castling)) {
            skip("castling rights that the placement does not show");
            continue;
        }

        ++solved;
        SetThreads(problem, o);
        std::vector<TChessMove> result;
        int64_t elapsed = 0;
        long long stopTook = -1;
        TPhaseWindow phases(lineNumber, o.m_bStats);
        try {
            problem.PrepareForSolving(0);
            TDelayedStop stop(problem, o.m_nStopAfterMs, o.m_nPausedMs, o.m_nResumedMs);
            if (IsBruteForceProblem(problem))
                SolveBruteForce(problem, result, elapsed, phases);
            else
                SolveProblem(problem, result, &window, &elapsed, false, nullptr, nullptr, 0, 0, nullptr);
            stopTook = stop.Finish();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "epd: line %d: %s\n", lineNumber, e.what());
            result.clear();
        }
        if (o.m_nStopAfterMs >= 0) {
            if (stopTook >= 0)
                std::printf("stop: line %d after %ld ms took %lld ms\n", lineNumber, o.m_nStopAfterMs, stopTook);
            else
                std::printf("stop: line %d ended before the stop\n", lineNumber);
        }
        const long long msec = elapsed;
        std::string keys;
        for (const TChessMove& m : result) keys += " " + UciText(m);
        if (stopTook >= 0) {
            // Whatever it found so far is no verdict on the position.
            ++stopped;
            std::printf("epd: line %d #%d stopped%s msec %lld\n", lineNumber, mate,
                        keys.empty() ? "" : (" keys" + keys).c_str(), msec);
        } else if (result.empty()) {
            ++failed;
            std::printf("epd: line %d #%d no solution msec %lld\n", lineNumber, mate, msec);
        } else {
            ++passed;
            std::printf("epd: line %d #%d keys%s msec %lld\n", lineNumber, mate, keys.c_str(), msec);
        }
        if (phases.m_nFirstPassMs >= 0)
            std::printf("first-pass: line %d msec %lld\n", lineNumber, static_cast<long long>(phases.m_nFirstPassMs));
        if (o.m_bStats) PrintStats(lineNumber, problem, msec);
        if (o.m_bConfirm && !result.empty()) {
            const auto begin = std::chrono::steady_clock::now();
            std::vector<std::string> placements;
            const bool played = PlacementsAfterKey(*problem.m_pStartPosition, result.front(), placements);
            const size_t unconfirmed = played ? CountUnconfirmedReplies(placements, mate - 1, o, window) : 1;
            const long long took = std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now() - begin).count();
            if (unconfirmed) ++unconfirmedKeys;
            std::printf("confirm: line %d key %s replies %zu %s msec %lld\n", lineNumber,
                        UciText(result.front()).c_str(), placements.size(), unconfirmed ? "FAILED" : "confirmed", took);
        }
        std::fflush(stdout);
    }
    if (o.m_bConfirm) std::printf("%ld keys not confirmed\n", unconfirmedKeys);
    if (stopped)
        std::printf("%ld passed, %ld failed, %ld stopped\n", passed, failed, stopped);
    else
        std::printf("%ld passed, %ld failed\n", passed, failed);
    return failed || unconfirmedKeys ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    TOptions options;
    // What the engine would show in a box (a refused data file, above all)
    // goes to the standard error stream; every question is answered No.
    static THeadlessWindowHost host(false, true);
    g_pWindowHost = &host;
    // No settings file is read here: the limits come from this machine.
    ComputeDerivedLimits(GetTotalPhysicalMemory());
    if (argc == 2 && std::string(argv[1]) == "--list-ffm-variants") {
        std::fputs(ListFFMVariants().c_str(), stdout);
        return 0;
    }
    if (!ParseOptions(argc, argv, options)) return Usage();
    if (options.m_nRegisterLimitMiB) TempRegisterLimitMiB = options.m_nRegisterLimitMiB;
    if (options.m_nLevels) MultithreadingLevels = uint8_t(options.m_nLevels);
    // The plain search is the reference the forced one is compared with.
    if (options.m_forcedFFM.IsOn() && SpecialHeuristicsOff.load()) return Usage();
    if (options.m_forcedFFM.m_bOnlyFFMPass && !options.m_forcedFFM.IsOn()) return Usage();
    SetForcedFindForcedMate(options.m_forcedFFM);
    TProblemMap last;
    int status = 2;
    try {
        status = options.m_sEpdFile.empty() ? SolveProblemFile(options, last) : SolveEpdFile(options, last);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    // Freeing the registers of a long solve entry by entry took seconds of one
    // thread after the last result line; the process gives its memory back
    // at once. Nothing of the problems is written when they are freed.
    std::fflush(nullptr);
    std::_Exit(status);
}
