// The root-move filter of long problems: every root move is analysed once,
// gets an ordering key (lower first) and marks, moves that cannot be played
// are dropped, and a flat ordering is handed to the node move filter.
#include "solver/root_filter.h"
#include "board/board_geometry.h"
#include "board/piece_counts.h"
#include "problem/position_analysis.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

#include "heuristics/special_heuristic_names.h"
#include "heuristics/special_heuristics.h"
#include "platform/settings.h"
#include "precalc/global_register.h"
#include "problem/sort_indications.h"
#include "search/move_analysis.h"
#include "search/search_context.h"

// A non-zero value requests one heuristics prompt. FilterRootMoves takes it with an exchange, so a
// request serves a single call.
std::atomic<uint8_t> g_nRootFilterState{0};

namespace {

// The bit sits in m_nPromotion beside the promotion kind and is read when the list is built in key
// order.
constexpr uint8_t kFrontMark = 0x40; // promoted to the front as an interference move

bool IsEdgeSquare(int square) {
    const int f = FileOf(square), r = RankOf(square);
    return f == 0 || f == 7 || r == 0 || r == 7;
}

// The context's root-filter byte and filter nesting, restored on every exit.
class TFilterScope {
public:
    explicit TFilterScope(TSearchContext& context) : m_context(context), m_nSaved(context.m_bRootFilterActive) {
        m_context.m_bRootFilterActive = 1;
        ++m_context.m_nFilterNesting;
    }
    ~TFilterScope() {
        m_context.m_bRootFilterActive = m_nSaved;
        --m_context.m_nFilterNesting;
    }
    TFilterScope(const TFilterScope&) = delete;
    TFilterScope& operator=(const TFilterScope&) = delete;

private:
    TSearchContext& m_context;
    uint8_t m_nSaved;
};

// Consult sets SF_PRECALCULATED_DATA on the root, Clear removes it, and TypeLookup leaves the
// choice to LookUpPositionType.
enum class TPrecalc { Consult, TypeLookup, Clear };

// The register lookup of the precalculated-data decision.
TPrecalc LookUpRegister(TChessboard& root, bool bDeepeningForm) {
    const uint16_t plies = root.m_shPliesLeft;
    const bool enabled = MaxMemRatioForPrecalculatedData.load() != 0;
    if (!enabled || (!bDeepeningForm && plies < 11)) return TPrecalc::TypeLookup;
    // Seven men counted give 5 and go straight to the register; eight give 6 and must first pass
    // the tests below.
    const int men = CountMen(root) - 2;
    if (men <= 0) return TPrecalc::Clear;
    if (men > 5) {
        const TChessboard* parent = root.m_pParent;
        const TChessMove& last = root.m_move;
        // The capture is read from the parent's board, because on the root's own board the moved
        // piece already stands on the arrival square.
        const bool captured = parent && !last.IsNull() && parent->m_aSquares[last.m_nTo] != 0;
        const bool promoted = parent && last.PromotionKind() != 0;
        if (!root.HasSpecialHeuristic(SH_SINGLEQUEENMATE)) {
            if (parent && !captured && !promoted) return TPrecalc::TypeLookup;
            if (!root.IsBlackBlockedWithoutWhiteQueen(false) && !root.IsBlackBlockedWithoutWhiteQueen(true))
                return TPrecalc::TypeLookup;
        }
        if (parent) {
            if (root.m_aPieceCounts[PC_WQ] == 0) return TPrecalc::Clear;
            const TSearchContext& context = *root.m_pContext;
            if (captured && context.m_aSingleQueenFixedSquares.Contains(last.m_nTo) &&
                !context.m_aSingleQueenFreePawnSquares.Contains(last.m_nTo))
                return TPrecalc::Clear;
        }
    }
    TGlobalRegister* reg =
        bDeepeningForm ? GetGlobalRegister(&root) : GetGlobalRegisterForNode(&g_globalRegisterSet, &root);
    if (!reg) return TPrecalc::TypeLookup;
    // Both flags are copied while the register is still held, as the next line gives it back.
    const bool holdsData = reg->UsesDiskAccess() || reg->IsPacked();
    g_globalRegisterSet.ReleaseRegister(reg, false);
    // Outside the deepening form fewer than 11 plies were turned away above, so a packed or disk
    // register is refused here at 11 and 12 plies only.
    return (!bDeepeningForm && holdsData && plies < 13) ? TPrecalc::Clear : TPrecalc::Consult;
}

TPrecalc LookUpPositionType(TChessboard& root) {
    const uint16_t plies = root.m_shPliesLeft;
    // A white queen lowers the limit: at 4 plies a root with one goes on to the register, a root
    // without one is cleared.
    if (plies < 3 || (plies < 5 && root.m_aPieceCounts[PC_WQ] == 0)) return TPrecalc::Clear;
    const TGlobalRegister* reg = PeekGlobalRegister(root);
    return (reg && reg->IsLoaded() && !reg->UsesDiskAccess()) ? TPrecalc::Consult : TPrecalc::Clear;
}

// The flag is written on both outcomes, so a value left from an earlier decision cannot survive.
TPrecalc DecidePrecalc(TChessboard& root, bool bDeepeningForm) {
    TPrecalc r = LookUpRegister(root, bDeepeningForm);
    if (r == TPrecalc::TypeLookup) r = LookUpPositionType(root);
    if (r == TPrecalc::Consult)
        root.m_shSearchFlags |= SF_PRECALCULATED_DATA;
    else
        root.m_shSearchFlags &= uint16_t(~SF_PRECALCULATED_DATA);
    return r;
}

bool TablebaseLevelPositive(const TChessboard& root) {
    const TChessProblem* problem = root.m_pProblem;
    return LichessLevels.load() > 0 || (problem && problem->m_shLichessLevels > 0);
}

// Cuts the list to the moves a cached tablebase answer keeps.
uint8_t CutByTablebase(TChessboard& root, uint8_t count, TChessMove* moves) {
    // The shared pointer keeps the answer alive while the map is filled from it. Without a cached
    // answer the list stays uncut.
    const std::shared_ptr<const TLiChessAnswer> answer = FindLiChessAnswer(&root);
    if (!answer) return count;
    TKnownResultMap map;
    FillAnswerMapFromTablebase(answer.get(), map, root);
    return root.FilterMovesByAnswerMap(moves, count, map);
}

int CountLetters(const std::string& text) {
    return int(std::count_if(text.begin(), text.end(),
                             [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }));
}

// The position after the move on the root's stack slot, or null when the
// move is refused.
TChessboard* PlayOnChildSlot(TChessboard& root, const TChessMove& move) {
    // The slot is chosen by the plies left alone, so each call for the same root overwrites the
    // child of the call before. MoveGivesCheck and AdjustAnswersForLineMobility use the same slot;
    // a returned pointer is good only until the next of these calls.
    TChessboard* child = &root.m_pContext->m_aBoardStack[root.m_shPliesLeft];
    *child = root;
    child->m_pParent = &root;
    TChessMove copy = move;
    return child->MakeWhiteMove(copy) ? child : nullptr;
}

// The first indication of the move number that the move matches, or null.
const TSortIndication* MatchIndication(TChessboard& root, const TChessMove& move, int16_t moveNumber,
                                       uint8_t checkKind, bool capture) {
    const TChessProblem* problem = root.m_pProblem;
    const std::vector<TSortIndication>* entries = problem->FindMoveIndications(moveNumber);
    if (!entries) return nullptr;
    const TSortIndications& rules = problem->m_activeSortIndications;
    for (const TSortIndication& e : *entries) {
        // A piece or promotion of 0 and a from-square or capture of 255 leave that point open. The
        // arrival square has no such value and must match.
        if (e.m_nPiece != 0 && e.m_nPiece != root.m_aSquares[move.m_nFrom]) continue;
        if (e.m_nFrom != 255 && e.m_nFrom != move.m_nFrom) continue;
        if (e.m_nTo != move.m_nTo) continue;
        if (e.m_nCapture != 255 && (e.m_nCapture == 1) != capture) continue;
        // The entry's check value is a minimum: 1 accepts a direct check (1) and an indirect one
        // (2), while 2 accepts only the indirect one.
        if (e.m_nCheck > checkKind) continue;
        if (e.m_nPromotion != 0 && e.m_nPromotion != move.PromotionKind()) continue;
        // The history is compared up to the half-move before the indicated move: for move 3 that
        // is 2 * 3 - 2 = 4 half-moves. Move 1 has no history to compare.
        if (e.m_pSourceVariant && e.m_shMoveNumber >= 2 &&
            !TChessboard::DoesHistoryMatchMoveLine(rules, *e.m_pSourceVariant, root, int16_t(2 * e.m_shMoveNumber - 2)))
            continue;
        if (!e.m_sPositionText.empty() && !TChessboard::MatchesFenRowPattern(root.m_aSquares, e.m_sPositionText))
            continue;
        // These tests need the move played on a copied board, so they come after the cheaper ones.
        if (e.m_nFromText || e.m_bStarred) {
            TChessboard* child = PlayOnChildSlot(root, move);
            if (!child) continue;
            if (e.m_nFromText && !TChessboard::MatchPredefinedLineRules(rules, e.m_shMoveNumber, *child)) continue;
            // The moved piece must be safe on its arrival square.
            if (e.m_bStarred && child->IsSquareAttackedByBlack(int8_t(FileOf(move.m_nTo)), int8_t(RankOf(move.m_nTo))))
                continue;
        }
        return &e;
    }
    return nullptr;
}

const TSortIndication* MatchIndications(TChessboard& root, const TChessMove& move, int16_t moveNumber,
                                        uint8_t checkKind, bool capture) {
    // Entries listed for this move number win; those under number 0 are asked only when none of
    // them matches.
    if (const TSortIndication* e = MatchIndication(root, move, moveNumber, checkKind, capture)) return e;
    return MatchIndication(root, move, 0, checkKind, capture);
}

// Moves list[index] to the front (the others shift back) or to the end.
void Relocate(TChessMove* list, uint8_t count, uint8_t index, bool toFront) {
    // The move is saved first because the shift overwrites its place. With a b c d and index 2,
    // the front gives c a b d and the end gives a b d c.
    const TChessMove m = list[index];
    if (toFront) {
        std::memmove(list + 1, list, index * sizeof(TChessMove));
        list[0] = m;
    } else {
        std::memmove(list + index, list + index + 1, (count - index - 1) * sizeof(TChessMove));
        list[count - 1] = m;
    }
}

// The indication pass over the list built so far.
void ApplyIndicationsToList(TChessboard& root, TChessMove* list, uint8_t count,
                            const std::map<TChessMove, uint8_t, TMoveKindLess>& info) {
    // The loop walks a copy because Relocate reorders the list under it; walking the list itself
    // could skip a move or visit one twice. Of several moves sent to the front, the last one
    // handled ends up first.
    TChessMove snapshot[kMaxMoves + 8];
    std::copy(list, list + count, snapshot);
    for (uint8_t i = 0; i < count; ++i) {
        const TChessMove& move = snapshot[i];
        const auto it = info.find(move);
        const uint8_t checkKind = it == info.end() ? 0 : it->second;
        const bool capture = root.m_aSquares[move.m_nTo] != 0;
        const TSortIndication* e = MatchIndications(root, move, 1, checkKind, capture);
        if (!e) continue;
        // A positive entry whose position text holds no letter moves nothing here; a negated one
        // still sends its move to the end.
        if (!e->m_bNegated && !e->m_sPositionText.empty() && CountLetters(e->m_sPositionText) == 0) continue;
        for (uint8_t j = 0; j < count; ++j)
            if (IsSameMove(list[j], move)) {
                Relocate(list, count, j, !e->m_bNegated);
                break;
            }
    }
}

void SetHeuristicsText(TChessboard& root) {
    TChessProblem& problem = *root.m_pProblem;
    if (root.m_nRootKind == 2)
        problem.m_sHeuristicsText = "none";
    else
        SpecialHeuristicsToText(problem.m_sHeuristicsText, root, 0);
}

} // namespace

// ---- Small helpers ----

int LongestEqualScoreRun(const TChessMove* moves, int count) {
    // Scores 3 3 5 5 5 2 give 3. Only neighbours are compared, so equal scores that lie apart do
    // not add up. A list of none or one gives 1.
    if (count < 2) return 1;
    int best = 1, run = 1;
    for (int i = 1; i < count; ++i) {
        run = moves[i].m_nScore == moves[i - 1].m_nScore ? run + 1 : 1;
        best = std::max(best, run);
    }
    return best;
}

// Counts only the run that begins at the first move: scores 3 3 5 5 5 2 give 2.
int LeadingEqualScoreRun(const TChessMove* moves, int count) {
    if (count < 2) return 1;
    int run = 1;
    while (run < count && moves[run].m_nScore == moves[0].m_nScore) ++run;
    return run;
}

int GetAnswerCountFromMap(const TChessMove& move, const TAnswerCountMap& map) {
    for (const auto& [key, list] : map)
        for (const TChessMove& m : list)
            if (IsSameMove(m, move)) return key;
    // A move that no group holds is an error and not a count of zero, so callers may ask only for
    // moves they have filed in the map.
    throw std::runtime_error("Error in GetAnswerCountFromMap!");
}

bool TChessboard::MoveGivesCheck(TChessMove move) {
    TChessboard* child = &m_pContext->m_aBoardStack[m_shPliesLeft];
    *child = *this;
    child->m_pParent = this;
    // False has two meanings: the move was refused, or it was played and gives no check.
    if (!child->MakeWhiteMove(move)) return false;
    return child->m_nBlackChecker != kNoSquare;
}

namespace {

// Squares a white line piece reaches from `square`: empty squares and a black
// piece (not the king) that ends the line.
int LineMobility(const TChessboard& b, uint8_t square, bool diagonals, bool straight) {
    int n = 0;
    for (int d = 0; d < 8; ++d) {
        // The step table has the four straight directions first and the four diagonal ones after
        // them, so the index alone tells which kind a step is.
        if ((d < 4 && !straight) || (d >= 4 && !diagonals)) continue;
        const auto& step = kKingStepsStraightFirstPlus[d];
        int f = FileOf(square) + step[0], r = RankOf(square) + step[1];
        for (; IsOnBoard(f, r); f += step[0], r += step[1]) {
            const uint8_t code = b.m_aSquares[SquareOf(f, r)];
            if (code == 0) {
                ++n;
                continue;
            }
            // A black piece can be captured and counts as one more square; a white piece or the
            // black king ends the line uncounted.
            if (IsBlackPiece(code) && (code & 0x1F) != PK_KING) ++n;
            break;
        }
    }
    return n;
}

} // namespace

void TChessboard::AdjustAnswersForLineMobility(TChessMove move, int* n) {
    // Counts of 0 and 1 are left alone, and the floor of 2 below keeps a mobile piece from
    // reaching them.
    if (*n < 2) return;
    const uint8_t code = m_aSquares[move.m_nFrom];
    if (code != WR && code != WQ) return;
    TChessboard* child = &m_pContext->m_aBoardStack[m_shPliesLeft];
    *child = *this;
    child->m_pParent = this;
    if (!child->MakeWhiteMove(move)) return;
    const bool queen = code == WQ;
    // The old square is measured on the board before the move and the new one on the board after
    // it, so lines opened by the departure or a capture count.
    const int before = LineMobility(*this, move.m_nFrom, queen, true);
    const int after = LineMobility(*child, move.m_nTo, queen, true);
    const int d = after - before;
    // More mobility lowers the count by one for each full three squares, less raises it. Division
    // truncates towards zero: from 5 answers, a gain of 7 gives 5 - 2 = 3 and a loss of 4 gives 6.
    // Changes of up to two squares have no effect.
    if (d >= 3 || d <= -3) *n = std::max(2, *n + d / -3);
}

TChessboard::TKnownResultCount* TChessboard::FilterMovesByKnownResults(TKnownResultCount* pOut, TChessMove* moves,
                                                                       uint8_t count, const TKnownResultMap& map) {
    const int p = m_shPliesLeft;
    // The moves are sorted by their key: `a` takes mates within the plies left, `b` the key 32767,
    // and `c` the rest, while negative keys are skipped. With 9 plies left, key 7 goes to `a`, and
    // keys 0 and 12 go to `c`.
    TMoveSet a, b, c;
    for (const auto& [key, set] : map) {
        if (key < 0) continue;
        TMoveSet& target = (key > 0 && key <= p) ? a : key == 32767 ? b : c;
        TMoveSetResult added;
        for (const TChessMove& m : set) MoveMapFind(target, added, m);
    }
    uint8_t kept = count, known = 0;
    // One move in `a` or `b` is enough to drop every move outside them. Only when both are empty
    // is `c` used, and then to remove moves; if it covers the whole list, nothing is kept. With
    // all three empty the list is unchanged.
    if (!a.empty() || !b.empty()) {
        kept = 0;
        for (uint8_t i = 0; i < count; ++i) {
            const bool mates = a.count(moves[i]) != 0;
            if (mates || b.count(moves[i])) moves[kept++] = moves[i];
            if (mates) ++known;
        }
        // The mates must lead because the known count is read as a prefix of the list. The
        // partition is stable, so both groups keep their order.
        if (!a.empty() && !b.empty())
            std::stable_partition(moves, moves + kept, [&](const TChessMove& m) { return a.count(m) != 0; });
    } else if (!c.empty()) {
        kept = 0;
        for (uint8_t i = 0; i < count; ++i)
            if (!c.count(moves[i])) moves[kept++] = moves[i];
    }
    pOut->m_nCount = kept;
    // The callers take the first `known` moves as proven mates: a mate the
    // list no longer holds must not count, or a win of unknown length would.
    pOut->m_nKnown = known;
    return pOut;
}

// ---- The filter ----

uint8_t TChessboard::FilterRootMoves(uint8_t count, TChessMove* moves, int* pDecided) {
    // The work goes in stages: reset the heuristics, give each move a key, classify the
    // heuristics, then order. The order comes from the sea-snake merge, from the keys, or, when a
    // gate fires or the keys are too flat, from the node filter. A bare king that cannot be mated
    // and a refused prompt both return 0.
    TChessboard& root = *this;
    TSearchContext& context = *m_pContext;
    TChessProblem& problem = *m_pProblem;
    const uint16_t plies = m_shPliesLeft;

    // Filter scope; nothing decided yet.
    TFilterScope scope(context);
    if (pDecided) *pDecided = 0;

    // Fresh special-heuristic state and the watched blocked figures.
    const bool keepHeuristics = problem.m_bAnalysisMateSearch && problem.m_bHeuristicSettingsApplied;
    // An analysis search that has applied its own settings keeps them: neither this reset nor
    // PrepareHeuristicAnalysis further down may replace them.
    if (!keepHeuristics) {
        m_nSpecialHeuristics = 0;
        m_nHeuristicStateWord = 0;
        m_nMoveRestriction &= uint8_t(~MR_MODE);
        context.m_nWatchedFigureCount = 0;
        context.m_nTargetFigureCount = 0;
        TSquareList blocked{};
        // At most 8 figures are watched; further ones are left out, and unused places on the board
        // hold kNoSquare.
        const uint8_t n = std::min<uint8_t>(FindBlockedBlackFigures(blocked, 0), 8);
        // The context's list is what an activation of the watch copies.
        std::memset(m_aWatchedFigures, kNoSquare, sizeof(m_aWatchedFigures));
        for (uint8_t i = 0; i < n; ++i) {
            context.m_aWatchedFigureSquares[i] = blocked.m_aSquares[i];
            m_aWatchedFigures[i] = blocked.m_aSquares[i];
        }
        context.m_nWatchedFigureCount = n;
    }

    // A bare black king White cannot mate.
    if (root_filter::IsBareKingUnmateable(root)) return 0;

    // Endgame data (with a tablebase level only).
    if (TablebaseLevelPositive(root)) {
        const bool deepening = context.m_nDeepeningNesting != 0 && context.m_shDeepeningCutMoves != 0;
        if (DecidePrecalc(root, deepening) == TPrecalc::Clear && CountMen(root) <= 7) {
            const uint8_t kept = CutByTablebase(root, count, moves);
            // A cut that would leave nothing is ignored, so the root keeps its whole list.
            if (kept > 0) count = kept;
        }
    }

    // Material of the root.
    problem.m_shWhiteMaterial = Material(root, 0);
    problem.m_shBlackMaterial = Material(root, 1);

    // Promotion test.
    const bool promotingPawn = root_filter::HasUsablePromotion(root);

    // Per-move analysis and keys.
    const int16_t moveNumber = int16_t((m_shPliesAtRoot - plies) / 2 + 1);
    const auto& byNumber = problem.m_activeSortIndications.m_mapByMove;
    // Indications are off while a deepening runs and, unless they are meant for every move, beyond
    // the highest listed number. The empty test must come first, since rbegin needs an entry.
    const bool useIndications = !byNumber.empty() && context.m_nDeepeningNesting == 0 &&
                                (problem.m_bIndicationsForEveryMove || moveNumber <= byNumber.rbegin()->first);
    // Turns on the weighted answer count below. Six answers, two by pawns and one a king move to
    // the edge, become (6 - 2) * 4 + 2 - 1 = 17.
    const bool heavyWhite = m_aPieceCounts[PC_WQ] + m_aPieceCounts[PC_WR] != 0;
    const uint8_t startWhitePieces = problem.m_startMaterial[2];
    const uint8_t startPieces = problem.m_startMaterial[0];
    const bool fewDefenders = CountBlackDefendersNearKing() <= 2;
    // The baseline for the attack correction below: a move that brings more attackers near the
    // king than this loses one from its count. It is counted only when that correction can apply.
    const uint8_t attackersBefore = fewDefenders ? CountWhiteAttackersNearBlackKing() : 0;

    TAnswerCountMap keyMap, answerCountMap;
    std::map<TChessMove, uint8_t, TMoveKindLess> infoMap;
    std::map<TSquareBytes, std::vector<TChessMove>> answerEntryMap;

    for (uint8_t i = 0; i < count; ++i) {
        TChessMove& move = moves[i];
        TWhiteMoveAnalysis rec;
        // The move is rebuilt from its squares and promotion kind, so marks and the score do not
        // reach the analysis.
        rec.Prepare(TChessMove{move.m_nFrom, move.m_nTo, move.PromotionKind(), 0});
        const uint16_t result = AnalyseMoveAnswers(rec, plies < 19 && !promotingPawn, plies >= 17);
        if (rec.m_bRecordRequest) problem.RecordRootMoveAnalysis(*this, rec.m_move, rec.m_aRecordPart);
        // An unplayable move carries -1, and the list in key order leaves out the group filed
        // under that key.
        int n = result == MA_UNPLAYABLE ? -1 : int(result);

        // A move that neither checks nor leaves a reply skips every correction in this block, and
        // so gets no mark either.
        if (n != -1 && (rec.m_bGivesCheck || rec.m_nReplies >= 1)) {
            // Move indications.
            uint8_t mark = 0;
            const uint8_t checkKind = rec.m_bGivesCheck ? (rec.m_bIndirectCheck ? 2 : 1) : 0;
            if (useIndications) {
                const bool capture = m_aSquares[move.m_nTo] != 0 ||
                                     ((m_aSquares[move.m_nFrom] & 0x1F) == PK_PAWN &&
                                      FileOf(move.m_nFrom) != FileOf(move.m_nTo));
                if (const TSortIndication* e = MatchIndications(root, move, moveNumber, checkKind, capture)) {
                    const int letters = CountLetters(e->m_sPositionText);
                    if (e->m_bNegated) {
                        mark = 255;
                    } else {
                        // The value 255 is kept for negated entries, so letters are capped at 254.
                        // Any non-zero mark keeps the few-answers flag off below.
                        mark = uint8_t(letters > 0 ? std::min(letters, 254) : 1);
                        // An indicated move is treated as if it left no reply. The reply counters
                        // have to go to zero with it: with a queen or rook, two leftover pawn
                        // replies would turn 0 into 254 * 4 + 2 = 1018.
                        n = 0;
                        rec.m_nPawnReplies = rec.m_nKingReplies = rec.m_nKingToEdgeReplies = 0;
                    }
                }
            }
            // Kept for ApplyIndicationsToList, which needs the kind of check after the analysis
            // record is gone.
            infoMap[move] = checkKind;
            // Few answers: marked.
            if (n <= 1 && !rec.m_bRegisterMate && mark == 0) move.m_nPromotion |= kRootFilterMark;
            // An interference move answers as one.
            bool interference = false;
            // Holds when distant captures of the moved piece are at least as many as the answers
            // and not every reply is a pawn's. The move then skips the weighting below, which
            // would undo its count of 1.
            if (n > 1 && rec.m_nDistantCapturesOfMovedPiece >= n &&
                rec.m_nPawnReplies < rec.m_nReplies && IsInterferenceSquare(move)) {
                n = 1;
                move.m_nPromotion |= kFrontMark;
                rec.m_bMaterialLoss = 0;
                interference = true;
            }
            // With a queen or rook, pawn answers and edge-king answers weigh less.
            if (!interference && heavyWhite)
                n = ((n - rec.m_nPawnReplies) & 0xFF) * 4 + rec.m_nPawnReplies - rec.m_nKingToEdgeReplies;
            // Small corrections for the attack on the black king.
            const uint8_t moving = m_aSquares[move.m_nFrom];
            // A rook that reaches the rank next to a king on the last rank moves up by one. Like
            // the other small corrections it needs more than one answer, so it cannot bring the
            // count down to 0.
            if (n > 1 && m_nBlackKingRank == 7 && moving == WR && RankOf(move.m_nTo) == 6) --n;
            if (n > 1 && fewDefenders && rec.m_pChild &&
                rec.m_pChild->CountWhiteAttackersNearBlackKing() > attackersBefore)
                --n;
            // A knight that checks directly from the edge is put back by one.
            if (n > 1 && moving == WN && IsEdgeSquare(move.m_nTo) && rec.m_bGivesCheck && !rec.m_bIndirectCheck)
                ++n;
            // Many white pieces: a piece en prise is no loss.
            if (startWhitePieces >= 7 ||
                (startWhitePieces == 6 && m_aPieceCounts[PC_WR] + m_aPieceCounts[PC_WQ] >= 3))
                rec.m_bMaterialLoss = 0;
            if (startPieces >= 13) AdjustAnswersForLineMobility(move, &n);
            // Collects the moves that share an answer entry; entries with two or more moves go
            // into the problem's shared map later.
            for (uint8_t e = 0; e < rec.m_nAnswerEntries; ++e) answerEntryMap[rec.m_pAnswerEntries[e]].push_back(move);
        }
        // Penalty for a piece en prise; a pawn near the king taken is worth more.
        int p = 0;
        const uint8_t captured = m_aSquares[move.m_nTo];
        if (IsBlackPawnKind(captured) && m_nBlackKingRank >= 6 && !rec.m_bMaterialLoss) {
            // Taking a black pawn beside or in front of a king on the last two ranks removes a
            // quarter of the count: 8 becomes 6, while 3 stays 3.
            if (std::abs(FileOf(move.m_nTo) - m_nBlackKingFile) <= 1 && RankOf(move.m_nTo) >= 5) n -= n / 4;
        } else if (rec.m_bMaterialLoss) {
            // The penalty is taken from the piece that moves, not the one it captures: a piece
            // valued at 5 adds 25 to the key.
            p = 5 * PieceValue(m_aSquares[move.m_nFrom]);
        }
        keyMap[p + n].push_back(move);
        // The answer count for the heuristic classification.
        n -= (3 * rec.m_nPromotionReplies) / 4;
        if (n != -1 && !rec.m_bGivesCheck) answerCountMap[n].push_back(move);
    }

    // White passing, analysed for the heuristic set-up.
    if (!problem.m_pZugzwangMoves || problem.m_pZugzwangMoves->empty()) {
        TWhiteMoveAnalysis rec;
        const uint8_t king = WhiteKingSquare();
        // The king moving to its own square stands for the pass. The answer count returned for it
        // is not used.
        rec.Prepare(TChessMove{king, king, 0, 0});
        AnalyseMoveAnswers(rec, plies < 19 && !promotingPawn, false);
        if (rec.m_bRecordRequest) problem.RecordRootMoveAnalysis(*this, rec.m_move, rec.m_aRecordPart);
    }

    // Heuristic classification. The plain-search switch keeps every heuristic
    // off, so that its keys stay the reference for the heuristic solve.
    if (SpecialHeuristicsOff.load() != 0) {
        m_nSpecialHeuristics = 0;
        // The state word is computed again after the heuristic set changes, as it is after the
        // sea-snake switch and before the node filter, so that the two stay in step.
        m_nHeuristicStateWord = ComputeHeuristicStateWord();
        m_shSearchFlags = 0;
    } else if (!keepHeuristics) {
        m_shSearchFlags = PrepareHeuristicAnalysis(count, &answerCountMap);
    }
    if (problem.m_bAnalysisMateSearch) {
        const TRelaxationCount relax = CountPossibleHeuristicRelaxations(false);
        problem.m_relaxationList.clear();
        problem.m_fRelaxationRatio = 0.0;
        // One round for the unrelaxed search and one for each step: 3 steps give 4 rounds, or 5
        // with the extra step.
        problem.m_nProgressRounds = uint64_t(relax.m_nSteps) + 1 + (context.m_bExtraRelaxationStep ? 1 : 0);
    } else {
        SetHeuristicsText(root);
    }

    // Endgame data again, with the heuristics now set.
    DecidePrecalc(root, false);

    // The user may refuse the heuristics.
    const bool promptPending = g_nRootFilterState.exchange(0) != 0;
    if ((PromptHeuristics.load() != 0 || promptPending) && problem.m_pfnAskHeuristics) {
        // Any answer but 1 counts as a refusal: the whole solve is asked to stop and the root gets
        // no moves.
        if (problem.m_pfnAskHeuristics(&root, count, moves) != 1) {
            problem.m_bHeuristicsRefused = 1;
            problem.RequestStopAll();
            return 0;
        }
        // The callback is handed the root itself, so the text is written again from whatever
        // heuristics it leaves set.
        if (!problem.m_bAnalysisMateSearch) SetHeuristicsText(root);
    }

    // A listed zugzwang pass: the stored problem moves lead.
    TMoveSet priority;
    // These moves are put at the front when the list is built in key order.
    if (problem.HasZugzwangPassListed()) {
        TChessMove stored[kMaxMoves];
        const uint8_t n = ListStoredProblemMoves(stored);
        TMoveSetResult added;
        for (uint8_t i = 0; i < n; ++i) MoveMapFind(priority, added, stored[i]);
    }
    for (const auto& [entry, sharing] : answerEntryMap)
        if (sharing.size() > 1) problem.m_sharedAnswerMap[entry] = sharing;

    // Sea snake.
    bool seaSnake = false;
    // Detection runs only when the heuristic is not already set, and needs at least 15 plies. A
    // find changes the heuristic set after the classification, which is why the state word is
    // computed again.
    if (!HasSpecialHeuristic(SH_SEASNAKE)) {
        if (context.m_bSeaSnakeDetection && plies >= 15 &&
            (DetectSeaSnakePattern(count, moves) != 0 || DetectSeaSnakePatternAfterOneMove())) {
            m_nSpecialHeuristics |= SH_SEASNAKE;
            DropKeyWhiteFigureAndFindForcedMate();
            m_nHeuristicStateWord = ComputeHeuristicStateWord();
            seaSnake = true;
        }
        if (!seaSnake && context.m_bSeaSnakeLineMark) {
            m_shSearchFlags |= 0x200;
            problem.m_bHeuristicsModified = 1;
        }
    } else {
        seaSnake = true;
    }
    if (HasSpecialHeuristic(SH_SEASNAKE) && problem.m_seaSnakeMoves.empty()) {
        PrepareSeaSnakeContainers();
        TChessMove candidates[2 * kMaxMoves];
        TCandidateResult generated{};
        GenerateHeuristicWhiteCandidates(generated, candidates);
        const uint8_t merged =
            MergeSeaSnakeCandidates(root, candidates, generated.m_nCount, moves, count, &keyMap);
        // The merge buffer has room for twice kMaxMoves, but no more than kMaxMoves go back to the
        // caller's list. This return skips the gates, the flatness test and the node filter.
        const uint8_t kept = std::min<uint8_t>(merged, uint8_t(kMaxMoves));
        std::copy(candidates, candidates + kept, moves);
        return kept;
    }

    // Gates that send the list to the node filter.
    bool fallback = plies >= 13 && root_filter::AnyGateFires(root, count, moves, promotingPawn, seaSnake);

    // The list in key order.
    if (!fallback) {
        TChessMove list[kMaxMoves + 8];
        uint8_t built = 0;
        for (const auto& [key, group] : keyMap) {
            if (key == -1) continue;
            for (const TChessMove& m : group) {
                if (built >= kMaxMoves) break;
                const bool front = (m.m_nPromotion & kFrontMark) || (seaSnake && problem.m_seaSnakeMoves.count(m)) ||
                                   priority.count(m);
                // Each such move goes ahead of all placed before it, so the last one found leads.
                // It keeps its own score and does not take the key.
                if (front) {
                    std::memmove(list + 1, list, built * sizeof(TChessMove));
                    list[0] = m;
                } else {
                    TChessMove e = m;
                    // Only the low byte of the key fits: 200 is stored as -56, and 1 and 257
                    // become equal. The flatness test below compares these scores for equality
                    // only.
                    e.m_nScore = int8_t(uint8_t(key));
                    if (key <= 1) e.m_nPromotion |= kRootFilterMark;
                    list[built] = e;
                }
                ++built;
            }
            // Runs after each key group over the whole list so far, so a negated move is sent
            // behind the groups appended since the last run.
            if (useIndications) ApplyIndicationsToList(root, list, built, infoMap);
        }
        std::copy(list, list + built, moves);
        count = built;

        // Flatness test.
        const int officers = m_aPieceCounts[PC_WQ] + m_aPieceCounts[PC_BQ] + m_aPieceCounts[PC_WR] +
                             m_aPieceCounts[PC_BR] + m_aPieceCounts[PC_WB] + m_aPieceCounts[PC_BB] +
                             m_aPieceCounts[PC_WN] + m_aPieceCounts[PC_BN];
        // The order stands unless it is flat: with 20 moves the limit is 14, so 15 equal scores in
        // a row are needed to fall through. The move count is tested before moves[0] is used, and
        // the check test, which plays a move, comes last.
        const bool stands = plies < 13 || count < 16 || officers > 3 ||
                            LongestEqualScoreRun(moves, count) <= count * 7 / 10 || MoveGivesCheck(moves[0]);
        if (stands) {
            problem.CheckExpectedMoveOrder(moves, count, &root);
            return count;
        }
    }

    // Fallback: endgame data or a cached tablebase answer.
    bool tablebaseDecides = false;
    if (TablebaseLevelPositive(root) && CountMen(root) <= 7 && plies >= 13) {
        bool consult = false;
        if (MaxMemRatioForPrecalculatedData.load() != 0) {
            if (TGlobalRegister* reg = GetGlobalRegisterForNode(&g_globalRegisterSet, &root)) {
                // Only the existence of a register matters here, so it is given back at once.
                g_globalRegisterSet.ReleaseRegister(reg, false);
                consult = true;
            }
        }
        if (!consult) consult = LookUpPositionType(root) == TPrecalc::Consult;
        if (consult) {
            m_shSearchFlags |= SF_PRECALCULATED_DATA;
        } else {
            m_shSearchFlags &= uint16_t(~SF_PRECALCULATED_DATA);
            ResetTablebaseState();
            // The answer only informs the node filter; the list is not cut here.
            // A decisive answer leaves the whole list to the node filter.
            if (const std::shared_ptr<const TLiChessAnswer> answer = FindLiChessAnswer(&root)) {
                TKnownResultMap map;
                FillAnswerMapFromTablebase(answer.get(), map, *this);
                tablebaseDecides = AnswerMapHasDecisiveEntry(map);
            }
        }
    }

    // Moves without a reply lead, kept from the node filter.
    uint8_t k = 0;
    const auto group0 = keyMap.find(0);
    // A decisive tablebase answer skips this loop, leaving k at 0 and the whole list to the node
    // filter.
    for (uint8_t i = 0; i < count && group0 != keyMap.end() && !tablebaseDecides; ++i) {
        if (!(moves[i].m_nPromotion & kRootFilterMark)) continue;
        const bool inGroup = std::any_of(group0->second.begin(), group0->second.end(),
                                         [&](const TChessMove& m) { return IsSameMove(m, moves[i]); });
        if (!inGroup) continue;
        const TChessMove m = moves[i];
        // Shifting instead of swapping keeps the order of both parts: with a b c d, k = 1 and i =
        // 3, the list becomes a d b c and k becomes 2.
        std::memmove(moves + k + 1, moves + k, (i - k) * sizeof(TChessMove));
        moves[k++] = m;
    }

    // The node filter orders the rest.
    const TSpecialHeuristics savedHeuristics = m_nSpecialHeuristics;
    const uint32_t savedStateWord = m_nHeuristicStateWord;
    const uint8_t savedStrict = context.m_bStrictKingOnEdge;
    const bool anyHeavy = m_aPieceCounts[PC_WQ] + m_aPieceCounts[PC_BQ] + m_aPieceCounts[PC_WR] + m_aPieceCounts[PC_BR];
    // With more than 7 men, or any queen or rook on the board, the single-queen heuristic is the
    // only one left on for the ordering.
    if (CountMen(root) > 7 || anyHeavy) m_nSpecialHeuristics &= SH_SINGLEQUEENMATE;
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    context.m_bStrictKingOnEdge = 0;
    uint8_t decided = 0, levelHint = 0, retry = 0;
    // The node filter gets only the part after the k leading moves and may shorten it; the total
    // is put together again below.
    const uint8_t rest = FilterNodeMoves(uint8_t(count - k), moves + k, decided, levelHint, false, retry);
    count = uint8_t(k + rest);
    // The node filter's verdict covers its own part of the list, so it is passed on only when no
    // move was placed before that part.
    if (pDecided) *pDecided = k > 0 ? 0 : decided;
    m_nSpecialHeuristics = savedHeuristics;
    m_nHeuristicStateWord = savedStateWord;
    context.m_bStrictKingOnEdge = savedStrict;

    problem.CheckExpectedMoveOrder(moves, count, nullptr);
    return count;
}
