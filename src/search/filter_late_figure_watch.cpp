// Deep in the search, when Black's officers have become blocked round a king
// that is almost out of moves, the filter watches them for the subtree and may
// send the white king towards the black one; the caller searches again
// without the watch when it finds no mate.
#include <cstring>

#include "board/board_geometry.h"
#include "board/piece_counts.h"
#include "board/piece_scans.h"
#include "board/trial_moves.h"
#include "heuristics/cut_off_test.h"
#include "heuristics/relaxation_steps.h"
#include "problem/chess_problem.h"
#include "search/filter_first_pass.h"
#include "search/filter_opening_stages.h"
#include "search/king_march_tree.h"
#include "search/search_context.h"

namespace {

constexpr uint16_t kKingMarchMode = STF_KEY_SQUARE; // one bit: king march, cleared with SH_KEYSQUARE
// Odd, because the look-ahead gives odd depths to White and even ones to Black: eleven plies are
// six white moves and five black replies.
constexpr uint16_t kLookAheadDepth = 11;

bool HasSlot(const TChessboard& b) {
    return b.m_pContext && b.m_pContext->m_aBoardStack && b.m_shPliesLeft >= 1 && b.m_shPliesLeft < kBoardStackSize;
}

// Compares the piece codes alone; side to move and other state are ignored.
bool SamePlacement(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(a.m_aSquares, b.m_aSquares, 64) == 0;
}

bool IsCoveredByWhite(const TChessboard& b, uint8_t s) {
    return b.IsSquareAttackedByWhite(int8_t(FileOf(s)), int8_t(RankOf(s)));
}

// The black king lifted: a king beside the square does not shield a line to it.
bool IsCoveredByWhiteKingLifted(TChessboard& b, uint8_t s) {
    trial_moves::TLiftedSquare lifted(b, b.BlackKingSquare());
    return b.IsSquareAttackedByWhiteScanning(int8_t(FileOf(s)), int8_t(RankOf(s)));
}

// Leaves out pinned attackers and the king; callers judge the king's capture separately.
bool CanBlackOfficerOrPawnTake(const TChessboard& b, uint8_t s) {
    uint8_t attacker = 0;
    return b.FindUnpinnedBlackAttackerExceptKing(int8_t(FileOf(s)), int8_t(RankOf(s)), &attacker) != 0;
}

// Black is in check from a white piece other than the one on the square.
bool IsCheckedByOtherPiece(const TChessboard& b, uint8_t s) {
    return b.m_nBlackChecker != kNoSquare && b.m_nBlackChecker != s;
}

// The white queen on s is safe: with another piece checking, the king cannot
// take it; else neither the king nor another black piece can.
bool IsQueenSafe(TChessboard& b, uint8_t s) {
    const bool besideKing = KingDistance(s, b.BlackKingSquare()) <= 1;
    if (IsCheckedByOtherPiece(b, s)) return !besideKing || IsCoveredByWhiteKingLifted(b, s);
    return (!besideKing || IsCoveredByWhite(b, s)) && !CanBlackOfficerOrPawnTake(b, s);
}

// A white pass on the child slot of b (b not in check).
TChessboard& PlayWhitePass(TChessboard& b) {
    TChessboard& child = trial_moves::ChildSlot(b);
    child.MakeWhiteNullMove();
    return child;
}

bool HasBlackHeavyPieceInList(const TChessboard& b, uint8_t count, const uint8_t* squares) {
    for (uint8_t i = 0; i < count; ++i)
        if (squares[i] < 64 && IsBlackStraightSlider(b.m_aSquares[squares[i]])) return true;
    return false;
}

bool IsBlackOfficer(uint8_t code) {
    const uint8_t kind = code & 0x1F;
    return IsBlackPiece(code) && (kind == PK_BISHOP || kind == PK_ROOK || kind == PK_QUEEN || kind == PK_KNIGHT);
}

void CollectAlongTree(const TChessboard& p, const MoveTree& tree, TSquareList64& out);

// After a white move: the squares a black officer, or a pawn near the king,
// covers or comes closer to.
void CollectBlackSquares(TChessboard& q, TSquareList64& out) {
    const uint8_t king = q.BlackKingSquare();
    // True for any piece that is not a pawn; a pawn passes only within two king steps of the black
    // king.
    auto nearKingPawn = [&](uint8_t s, uint8_t code) { return (code & 0x1F) != PK_PAWN || KingDistance(s, king) <= 2; };
    for (uint8_t j = 0; j < 64; ++j) {
        // The list gathers over the whole tree, so squares found at earlier nodes are skipped
        // before the costly attack and move lists are built.
        if (j == king || out.Contains(j)) continue;
        uint8_t attackers[32];
        const uint8_t n = q.ListBlackAttackersExceptKing(int8_t(FileOf(j)), int8_t(RankOf(j)), attackers);
        bool add = false;
        for (uint8_t i = 0; i < n && !add; ++i) {
            const uint8_t s = attackers[i] & 63;
            add = nearKingPawn(s, q.m_aSquares[s]);
        }
        // Squares more than three steps from the king also count when a black piece can merely
        // move closer to bearing on them.
        if (!add && KingDistance(j, king) > 3) {
            TChessMove moves[kMaxMoves];
            const uint8_t m =
                first_pass::ListBlackMovesApproachingSquare(q, int8_t(FileOf(j)), int8_t(RankOf(j)), moves);
            for (uint8_t i = 0; i < m && !add; ++i)
                add = nearKingPawn(moves[i].m_nFrom, q.m_aSquares[moves[i].m_nFrom]);
        }
        if (add) out.Insert(j);
    }
}

// Replays the recorded moves from p and gathers squares after white moves that give no check.
// Sibling records share one child slot, so a record's subtree is finished before the next is
// played. A move that can no longer be played drops its whole subtree.
void CollectAlongTree(const TChessboard& p, const MoveTree& tree, TSquareList64& out) {
    if (!HasSlot(p)) return;
    for (const MoveTree::Record& record : tree.m_records) {
        TChessboard& q = trial_moves::ChildSlot(p);
        const bool white = p.IsWhiteToMove();
        TChessMove m = record.m_move;
        // Equal from and to squares mark a pass, which is skipped when the side to move is in
        // check.
        if (m.m_nFrom == m.m_nTo) {
            if (white ? p.m_nWhiteChecker != kNoSquare : p.m_nBlackChecker != kNoSquare) continue;
            if (white ? !q.MakeWhiteNullMove() : !q.MakeBlackNullMoveIfNotInCheck()) continue;
        } else if (white) {
            if (!q.MakeWhiteMove(m)) continue;
        } else {
            const uint8_t made = q.MakeBlackMove(m, false);
            if (made == 0 || made == 255) continue;
        }
        if (white && q.m_nBlackChecker == kNoSquare) CollectBlackSquares(q, out);
        CollectAlongTree(q, record.m_children, out);
    }
}

} // namespace

// Returns the new record's own subtree, so the caller can add the move and pass its children
// straight into the recursion. The reference ends when the record is removed.
MoveTree& MoveTree::AddChild(MoveTree& tree, const TChessMove& move) {
    tree.m_records.push_back(Record{move, MoveTree{}});
    return tree.m_records.back().m_children;
}

// Erases the first record with the same from and to squares. The look-ahead calls it as soon as a
// branch fails, so a successful tree keeps no refuted white moves.
void MoveTree::RemoveChild(MoveTree& tree, const TChessMove& move) {
    for (auto it = tree.m_records.begin(); it != tree.m_records.end(); ++it)
        if (it->m_move.m_nFrom == move.m_nFrom && it->m_move.m_nTo == move.m_nTo) {
            tree.m_records.erase(it);
            return;
        }
}

// The loop covers the king's own square, so the king counts as well: a king with a rook and a pawn
// beside him gives 2. Comparing two boards cancels this constant.
uint8_t CountBlackPiecesAroundBlackKing(const TChessboard& b) {
    uint8_t n = 0;
    for (int f = b.m_nBlackKingFile - 1; f <= b.m_nBlackKingFile + 1; ++f)
        for (int r = b.m_nBlackKingRank - 1; r <= b.m_nBlackKingRank + 1; ++r) {
            if (!IsOnBoard(f, r)) continue;
            const uint8_t code = b.m_aSquares[SquareOf(f, r)];
            if (IsBlackPiece(code) && (code & 0x1F) != PK_PAWN) ++n;
        }
    return n;
}

// Looks for a capture of an officer that Black cannot answer by retaking and that also gives check
// or threatens mate in one, so Black has no free move to make up the loss.
bool TChessboard::CanWhiteWinBlackOfficerWithThreat() {
    if (!HasSlot(*this)) return false;
    TChessMove moves[kMaxMoves];
    const int count = trial_moves::GenerateWhiteMoves(*this, moves);
    for (int i = 0; i < count; ++i) {
        const uint8_t to = moves[i].m_nTo;
        if (!IsBlackOfficer(m_aSquares[to])) continue;
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove m = moves[i];
        if (!child.MakeWhiteMove(m)) continue;
        if (child.CanBlackTakeOnSquare(int8_t(FileOf(to)), int8_t(RankOf(to)))) continue;
        if (child.m_nBlackChecker != kNoSquare || child.HasMateInOneAfterBlackPass()) return true;
    }
    return false;
}

uint8_t TChessboard::FindMostValuableWatchedFigure() const {
    if (!HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK) || !m_pContext) return kNoSquare;
    const uint8_t count = m_pContext->m_nWatchedFigureCount < 8 ? m_pContext->m_nWatchedFigureCount : 8;
    uint8_t best = kNoSquare, bestValue = 0;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t s = m_aWatchedFigures[i];
        if (s >= 64) continue;
        const uint8_t value = g_aPieceValue[m_aSquares[s] & 0x1F];
        // The strict comparison keeps the earlier entry on equal values, and a square whose piece
        // is worth nothing is never chosen.
        if (value > bestValue) best = s, bestValue = value;
    }
    return best;
}

// Lets White pass and tests whether the queen can hold the black king by manoeuvring until the
// present placement returns. The squares Black's other pieces can reach or cover along that line
// are then kept out of the white king's route. The list is cleared first, so any early return
// leaves it empty.
void TChessboard::CollectKingMarchExclusions() {
    if (!m_pContext) return;
    TSquareList64& excluded = m_pContext->m_aKingRouteExcludedSquares;
    excluded.Clear();
    // More than 16 plies leave room for the pass, the king's reply and the eleven plies of
    // look-ahead, 13 in all.
    if (m_shPliesLeft <= 16 || m_aPieceCounts[PC_WQ] == 0 || m_nWhiteChecker != kNoSquare || !HasSlot(*this)) return;
    TChessboard& passed = PlayWhitePass(*this);
    TChessMove kingMoves[kMaxMoves];
    const uint8_t king = passed.BlackKingSquare();
    const uint8_t n = passed.RemoveIllegalBlackMoves(kingMoves, passed.GenerateBlackPieceMoves(king, kingMoves));
    // With one legal king move the reply is forced as far as the king goes, which is why the
    // look-ahead starts with its single-reply flag set.
    if (n != 1) return;
    TChessboard& replied = trial_moves::ChildSlot(passed);
    TChessMove reply = kingMoves[0];
    const uint8_t made = replied.MakeBlackMove(reply, true);
    if (made == 0 || made == 255) return;
    MoveTree tree;
    if (!replied.LookAheadKingMarch(kLookAheadDepth, tree, *this, true)) return;
    TSquareList64 squares;
    squares.Clear();
    replied.CollectBlackSquaresAlongTree(tree, squares);
    for (uint8_t i = 0; i < squares.m_nCount; ++i) excluded.Insert(squares.m_aSquares[i]);
}

// White needs one queen move that works, while Black's king replies must all be answered. Success
// means reaching the target placement, winning the black queen or leaving the black king without a
// move. The tree receives the moves of the line being tried. The target is held by reference and
// must stay unchanged during the recursion.
bool TChessboard::LookAheadKingMarch(uint16_t depth, MoveTree& tree, const TChessboard& target, bool bSingleReply) {
    if (!HasSlot(*this)) return false;
    if (depth & 1) {
        if (SamePlacement(*this, target)) return true;
        const uint8_t q = FirstSquareHolding(*this, WQ);
        if (q == kNoSquare) return false;

        // A pass is tried first, and its aim becomes returning to the placement that stands now.
        // The flag is handed on as false and never turns true again further down, so a line holds
        // at most one pass.
        if (bSingleReply && m_nWhiteChecker == kNoSquare && IsQueenSafe(*this, q)) {
            TChessboard& passed = PlayWhitePass(*this);
            const TChessMove pass{0, 0, 0, 0};
            if (passed.LookAheadKingMarch(uint16_t(depth - 1), MoveTree::AddChild(tree, pass), passed, false))
                return true;
            MoveTree::RemoveChild(tree, pass);
        }

        TChessMove moves[kMaxMoves];
        uint8_t count = GenerateWhitePieceMoves(q, moves);
        // Reached just at the top of an eleven-ply search, since each level lowers the depth. A
        // decided filter result ends the search with success and adds no record.
        if (depth >= 11) {
            uint8_t decided = 0, level = 0, relaxation = 0;
            count = FilterNodeMoves(count, moves, decided, level, false, relaxation);
            if (decided) return true;
        }
        for (uint8_t i = 0; i < count; ++i) {
            const TChessMove move = moves[i];
            TChessboard& child = trial_moves::ChildSlot(*this);
            TChessMove played = move;
            if (!child.MakeWhiteMove(played)) continue;
            // The square is read from the board before the move, so it still shows the piece the
            // queen captured.
            if (m_aSquares[move.m_nTo] == BQ && IsQueenSafe(child, move.m_nTo)) return true;
            // On the last white ply a check with one legal answer is followed one ply further,
            // since the forced reply may restore the target placement.
            if (depth == 1 && child.m_nBlackChecker != kNoSquare && HasSlot(child)) {
                TChessMove evasions[kMaxMoves];
                const uint8_t n = child.RemoveIllegalBlackMoves(evasions, child.GenerateBlackCheckEvasions(evasions));
                if (n == 1) {
                    TChessboard& reply = trial_moves::ChildSlot(child);
                    const uint8_t made = reply.MakeBlackMove(evasions[0], true);
                    if (made != 0 && made != 255 && SamePlacement(reply, target)) return true;
                }
            }
            if (child.LookAheadKingMarch(uint16_t(depth - 1), MoveTree::AddChild(tree, move), target, bSingleReply))
                return true;
            MoveTree::RemoveChild(tree, move);
        }
        return false;
    }

    if (depth == 0) return false;
    TChessMove replies[kMaxMoves];
    // Black is given king moves alone; his other pieces are taken to stay where they are.
    const uint8_t count =
        RemoveIllegalBlackMoves(replies, GenerateBlackKingMoves(m_nBlackKingFile, m_nBlackKingRank, replies));
    if (count == 0) return true;
    const uint8_t king = BlackKingSquare();
    // A king on the top rank with a white pawn directly below him also counts as held, for example
    // king on 60 and pawn on 52.
    if (RankOf(king) == 7 && m_aSquares[king - 8] == WP) return true;
    // The flag survives only while the black king has had exactly one legal move at each turn.
    const bool single = bSingleReply && count == 1;
    for (uint8_t i = 0; i < count; ++i) {
        TChessMove reply = replies[i];
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(reply, false);
        if (made == 0) continue;
        if (made == 255) return false;
        if (TestSpecialHeuristicsCutOff<0>(&child, nullptr) != 0) return false;
        // A reply that allows a quick mate needs no further look-ahead and leaves no record. The
        // wider mate test is spared at depth 2, where little of the search remains.
        if (child.HasMateInOne()) continue;
        if (depth >= 4 && trial_moves::IsQuickMateForWhite(child)) continue;
        if (!child.LookAheadKingMarch(uint16_t(depth - 1), MoveTree::AddChild(tree, replies[i]), target, single)) {
            MoveTree::RemoveChild(tree, replies[i]);
            // Replies already answered stay in the tree here; the white level above removes them
            // together with its own move.
            return false;
        }
    }
    return true;
}

void TChessboard::CollectBlackSquaresAlongTree(const MoveTree& tree, TSquareList64& out) {
    CollectAlongTree(*this, tree, out);
}

// A chain of early returns first decides whether the watch applies. Then the watch is set, and the
// white king's march decides whether it is kept with the march, undone or kept alone. The node
// must have a context, since it is used unchecked.
void StartLateFigureWatch(TChessboard& node, TNodeFilterFrame& f, uint8_t* pDontLetFigureUnblockSet) {
    f.bFigureWatchStarted = false;
    TSearchContext& ctx = *node.m_pContext;
    constexpr uint32_t kConfining =
        SH_ASSERTBLACKKINGSURROUNDED | SH_SAVEQUEEN_ROOK | SH_KEEPKINGWITHINEXTEDGE | SH_KEEPKINGONTHEEDGE;
    if (!(node.m_shStateFlags & STF_ROOT_MARK) || node.m_nRootKind != 1 ||
        node.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK) || !ctx.m_bApplyDLFUDynamically ||
        !node.HasSpecialHeuristic(kConfining))
        return;
    const uint8_t* c = node.m_aPieceCounts;
    if (c[PC_WQ] + c[PC_WR] > 2) return;
    if (c[PC_BQ] == 0 && Material(node, 1) <= Material(node, 0)) return;
    const TChessboard* parent = node.m_pParent;
    if (node.m_shPliesLeft == node.m_shPliesAtRoot || !parent || node.m_nWhiteChecker != kNoSquare) return;
    if (ctx.m_nFilterNesting != ctx.m_bRootFilterActive + 1 || ctx.m_nDeepeningNesting != 0) return;
    const uint8_t king = node.BlackKingSquare();
    // Climbs to the search root, because the black king must have left the square it held there.
    const TChessboard* root = &node;
    while (root->m_pParent && root->m_shPliesLeft != root->m_shPliesAtRoot) root = root->m_pParent;
    if (root->BlackKingSquare() == king) return;
    // Another black piece must guard the king's own square.
    if (!node.IsSquareAttackedByBlackExceptKing(node.m_nBlackKingFile, node.m_nBlackKingRank)) return;
    // Either the ring of black pieces round the king has grown with the last move, or the white
    // king can already march.
    if (CountBlackPiecesAroundBlackKing(node) <= CountBlackPiecesAroundBlackKing(*parent) &&
        !node.CanWhiteKingMarchToBlackKing(0))
        return;
    if (trial_moves::CountBlackKingFlightsKingLifted(node) > 1) return;
    if (node.CanWhiteWinBlackOfficerWithThreat()) return;
    TSquareList blocked;
    blocked.Clear();
    const uint8_t n = node.FindBlockedBlackFigures(blocked, 1);
    if (n == 0) return;
    // A blocked queen in first place is enough. Otherwise at least two blocked figures are needed,
    // one of them a rook or queen: a lone rook fails, a rook with a bishop passes.
    if (node.m_aSquares[blocked.m_aSquares[0]] != BQ && !(n >= 2 && HasBlackHeavyPieceInList(node, n, blocked.m_aSquares)))
        return;

    node.SetDontLetFigureUnblockList(n, blocked.m_aSquares);
    f.bFigureWatchStarted = true;
    ctx.m_bDLFUAppliedDynamically = 1;

    // Black's king has just moved next to a watched figure that guards it:
    // that square becomes the key square.
    bool keySquareHere = false;
    if (node.m_aSquares[node.m_move.m_nTo] == BK && !node.HasSpecialHeuristic(SH_KEYSQUARE)) {
        const uint8_t s = node.FindMostValuableWatchedFigure();
        if (s != kNoSquare && node.DoesPieceAttackSquare(king, s)) {
            node.m_nSpecialHeuristics |= SH_KEYSQUARE;
            ctx.m_nKeySquare = king;
            if (c[PC_WN] == 0) node.KeepWatchedFigure(s);
            // The state word is computed from the node's heuristics, so it is renewed after the
            // flag and key square change.
            node.m_nHeuristicStateWord = node.ComputeHeuristicStateWord();
            keySquareHere = true;
        }
    }

    if (node.CanWhiteKingMarchToBlackKing(1)) {
        node.m_shStateFlags |= kKingMarchMode;
        f.bKingMarch = true;
        // The exclusions are gathered before the route step is asked for, so the list already
        // belongs to this node at that point.
        node.CollectKingMarchExclusions();
        f.nKingRouteStep = int8_t(node.GetWhiteKingRouteStepToBlackKing());
        // The scheduler is switched off by a thread without a parent, or by a worker whose mode is
        // not zero.
        if ((!ctx.m_pParentThreadData || ctx.m_nWorkerMode != 0) && node.m_pProblem)
            node.m_pProblem->SetSchedulerOff();
        if (pDontLetFigureUnblockSet) *pDontLetFigureUnblockSet = 1;
        return;
    }
    if (node.CanReachWhiteKingMarchWithin(1, 0)) {
        // The march is one move away: the watch would only get in its way.
        node.m_nSpecialHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
        // The key-square flag is cleared only if it was set above; one inherited from earlier
        // nodes stays.
        if (keySquareHere) node.m_nSpecialHeuristics &= ~uint32_t(SH_KEYSQUARE);
        f.bFigureWatchStarted = false;
        ctx.m_bDLFUAppliedDynamically = 0;
        ctx.m_nWatchedFigureCount = 0;
        // The figures are held both in the node and in the context, so both copies are emptied
        // along with the count.
        for (uint8_t i = 0; i < 8; ++i) {
            node.m_aWatchedFigures[i] = kNoSquare;
            ctx.m_aWatchedFigureSquares[i] = kNoSquare;
            ctx.m_aWatchedFigureRootSquares[i] = kNoSquare;
        }
        node.m_nHeuristicStateWord = node.ComputeHeuristicStateWord();
        return;
    }
    // The caller's flag is set on the two paths that keep the watch; every other exit leaves it
    // untouched.
    if (pDontLetFigureUnblockSet) *pDontLetFigureUnblockSet = 1;
}
