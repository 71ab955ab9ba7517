// Whether SH_DONTLETBLACKQUEENCHECKTWICE may stay on for a problem: material
// and king-safety rules, else a private mate search in which Black's repeated
// queen checks are left out. The search runs on a fresh register of its own,
// swapped in for the problem's, so that nothing it learns under its own rules
// reaches the solve.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/reply_ordering.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "register/temporary_register.h"
#include "search/fixed_depth_mates.h"
#include "search/search_context.h"
#include "search/search_results.h"

namespace {

// Colour is 0 for White and 1 for Black, which relies on each black count standing directly after
// the white count of the same kind.
int MaterialOf(const TChessboard& b, int colour) {
    const uint8_t* c = b.m_aPieceCounts;
    return 9 * c[PC_WQ + colour] + 5 * c[PC_WR + colour] + 3 * (c[PC_WB + colour] + c[PC_WN + colour]) +
           c[PC_WP + colour];
}

bool IsStopForEveryThread(TChessProblem& problem) {
    if (problem.m_nRunState.load() != RS_STOP) return false;
    problem.LockRunState();
    // The first read avoids the lock in the usual case. State and target are then read together
    // under the lock, so that a target is not paired with another request's state. A target of -1
    // addresses all threads.
    const bool stop = problem.m_nRunState.load() == RS_STOP && problem.m_nStopTargetId.load() == -1;
    problem.UnlockRunState();
    return stop;
}

bool IsStopAimedAtThread(const TChessProblem& problem, const TSearchContext& context) {
    const uint8_t state = problem.m_nRunState.load();
    return (state == RS_STOP || state == RS_HAND_OVER) && IsAimedAt(problem, context);
}

// Leaves out RS_HAND_OVER, which the test above accepts. A mate is not stored under either state,
// while a doubtful entry is held back only by a real stop.
bool IsOnlyStopAimedAtThread(const TChessProblem& problem, const TSearchContext& context) {
    return problem.m_nRunState.load() == RS_STOP && IsAimedAt(problem, context);
}

// The register of the sub-search may be asked about the position.
bool MayProbe(const TChessboard& b) {
    const TSearchContext& c = *b.m_pContext;
    return b.m_shPliesAtRoot > 9 && (b.m_shPliesLeft > 2 || (c.m_nDeepeningNesting && c.m_shDeepeningExtraMoves)) &&
           b.IsRegisterKeyEligible();
}

uint8_t Probe(TChessboard& b) {
    // The marker must live through the lookup. The same marker surrounds both inserts, so that
    // stored and looked-up keys agree.
    TMoveRestrictionKeyMarker marker(b);
    return b.m_pProblem->m_tempRegister.Lookup(b.m_shPliesLeft, b, b.m_nSpecialHeuristics, b.m_nHeuristicStateWord);
}

// Black's move that produced the position (a queen arriving with check).
bool WasQueenCheck(const TChessboard* afterBlack) {
    // A destination of 64 or more would index past the board, so such moves are refused before the
    // square is read.
    if (!afterBlack || afterBlack->m_move.IsNull() || afterBlack->m_move.m_nTo >= 64) return false;
    // It is enough that the queen stands on the destination and White is in check; which piece
    // gives the check is not compared.
    return afterBlack->m_aSquares[afterBlack->m_move.m_nTo] == BQ && afterBlack->m_nWhiteChecker != kNoSquare;
}

// The position reached by Black's move before the one that produced `afterBlack`.
const TChessboard* EarlierBlackMove(const TChessboard* afterBlack) {
    return afterBlack && afterBlack->m_pParent ? afterBlack->m_pParent->m_pParent : nullptr;
}

// The reply continues a chain of three earlier checks by one queen.
bool IsFourthQueenCheckInARow(const TChessboard& node, const TChessMove& reply) {
    const TChessboard* after = node.m_pParent;
    uint8_t nextFrom = reply.m_nFrom;
    for (int k = 0; k < 3; ++k) {
        if (!WasQueenCheck(after)) return false;
        // Walking backwards, each check must have ended where the next queen move began: a reply
        // from h5 needs the previous check to have landed on h5. A checker value of 64 waives this
        // link. A chain that runs out of ancestors fails in WasQueenCheck.
        if (after->m_nWhiteChecker != 64 && nextFrom != after->m_move.m_nTo) return false;
        nextFrom = after->m_move.m_nFrom;
        after = EarlierBlackMove(after);
    }
    return true;
}

// Restores the problem's register and the context on every path.
class TPrivateRegisterScope {
public:
    TPrivateRegisterScope(TChessProblem& problem, TSearchContext& context)
        : m_problem(problem), m_context(context), m_pRoot(context.m_pRootBoard),
          m_nStrict(context.m_bStrictKingOnEdge) {
        m_private.Resize(0x4000, false);
        // From here until the destructor, the problem's register member holds the private one, so
        // the search code needs no knowledge of the exchange.
        m_problem.m_tempRegister.Swap(m_private);
    }
    ~TPrivateRegisterScope() {
        m_context.m_pRootBoard = m_pRoot;
        m_context.m_bStrictKingOnEdge = m_nStrict;
        // The swap comes before the clearing; in the other order the problem's own entries would
        // be wiped instead of the sub-search's.
        m_problem.m_tempRegister.Swap(m_private);
        m_private.Clear(0, true);
    }
    // A copy would swap the registers a second time on destruction, so copying is forbidden.
    TPrivateRegisterScope(const TPrivateRegisterScope&) = delete;
    TPrivateRegisterScope& operator=(const TPrivateRegisterScope&) = delete;

private:
    TChessProblem& m_problem;
    TSearchContext& m_context;
    TAggregatedTemporaryChessboardRegister m_private;
    const TChessboard* m_pRoot;
    uint8_t m_nStrict;
};

} // namespace

// Cheap rules on material and king safety come first, and only positions they leave open pay for
// the search. A result of 1 keeps the heuristic, 0 drops it.
int8_t TChessboard::TestDontLetBlackQueenCheckTwice() {
    const uint8_t* c = m_aPieceCounts;
    if (!c[PC_BQ]) return 0;
    // One black queen is taken out of Black's sum. Queen, rook and three pawns make 17, so 2 * 8 =
    // 16 is compared with White's total: 17 for White drops the heuristic, 16 lets the tests go
    // on. A lone black queen without other officers skips this rule.
    if (c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] >= 2 && 2 * (MaterialOf(*this, 1) - 9) < MaterialOf(*this, 0))
        return 0;
    if (m_shPliesLeft <= 16) return 1;
    uint8_t queen = 0;
    while (queen < 64 && m_aSquares[queen] != BQ) ++queen;
    const uint8_t flights = trial_moves::CountBlackKingFlightsKingLifted(*this);
    if (flights >= 2) return 1;
    // The queen variable stays 64 when no square holds the exact BQ code, and the alignment test
    // must not see that value.
    if (flights == 1 && queen < 64 && !AreAligned(queen, WhiteKingSquare())) return 1;
    if (CountWhiteOfficersNearBlackKing() == 0) return 1;
    int queens = 0, pieces = 0;
    for (int df = -2; df <= 2; ++df)
        for (int dr = -2; dr <= 2; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if (!IsOnBoard(f, r)) continue;
            const uint8_t code = m_aSquares[SquareOf(f, r)];
            if (code == BQ) ++queens;
            if (IsBlackPiece(code) && code != BK && !IsBlackPawnKind(code)) ++pieces;
        }
    // The count of pieces includes queens, so one queen is allowed for. Within two squares of the
    // king, a queen alone gives 1 > 1 and fails; a queen with a rook gives 2 > 1, and a rook alone
    // 1 > 0.
    if (pieces > (queens ? 1 : 0)) {
        // The piece square list may be read only while its flag is set. Otherwise the squares next
        // to the black king are looked at on the board itself.
        if (!m_bPieceSquaresValid) {
            bool queenNext = false;
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
                    if ((df || dr) && IsOnBoard(f, r) && m_aSquares[SquareOf(f, r)] == WQ) queenNext = true;
                }
            if (!queenNext) return 1;
        } else if (!c[PC_WQ] || m_aWhitePieceSquares[WPS_QUEEN] >= 64 ||
                   KingDistance(m_aWhitePieceSquares[WPS_QUEEN], BlackKingSquare()) > 2) {
            return 1;
        }
    }
    // The copy below lives on the context's stack and reads the problem: a
    // bare position without them would dereference null.
    if (!m_pProblem || !m_pContext) return 0;
    TChessProblem& problem = *m_pProblem;
    if (problem.m_bReachedPositionSearch) return 1;
    int men = 0;
    for (uint8_t code : m_aSquares) men += code != 0;
    // Up to six men, kings included, the search gets 15 plies, a mate in eight; with more men it
    // gets 13, a mate in seven. The slot number fixes both the place on the stack and the depth.
    const int slot = men <= 6 ? 16 : 14;
    TChessboard& copy = m_pContext->m_aBoardStack[slot];
    // The position itself stands in that slot: the copy would overwrite the
    // position under analysis.
    if (&copy == this) return 1;

    // The root drivers' size of the problem's register.
    const uint16_t atRoot = m_pContext->m_pRootBoard ? m_pContext->m_pRootBoard->m_shPliesAtRoot : m_shPliesAtRoot;
    // Under 15 plies the small size is used, and up to 22 the middle one. From 23 plies the memory
    // limit decides: 8192 MiB still gives the middle size, anything above it the largest.
    uint32_t buckets = 0x400000;
    if (atRoot < 15) buckets = 0x4000;
    else if (atRoot <= 22 || TempRegisterLimitMiB.load() <= 8192) buckets = 0x80000;
    // This must happen before the scope below, for inside it m_tempRegister is the private
    // register.
    problem.m_tempRegister.Resize(buckets, true);

    uint8_t result;
    {
        // The inner block ends the scope before the result is returned, so the problem's register
        // and the context are back in place by then.
        TPrivateRegisterScope scope(problem, *m_pContext);
        copy = *this;
        copy.m_pParent = this;
        m_pContext->m_pRootBoard = &copy;
        copy.m_shPliesLeft = copy.m_shPliesAtRoot = uint16_t(slot - 1);
        copy.m_nSpecialHeuristics = 0x20000004u;
        m_pContext->m_bStrictKingOnEdge = 1;
        // The state word is computed after the depth and heuristics are set and while the parent
        // is still linked. The link is cut afterwards, so the search cannot look for earlier queen
        // checks beyond its own root.
        copy.m_nHeuristicStateWord = copy.ComputeHeuristicStateWord();
        copy.m_pParent = nullptr;
        result = copy.FindMateIgnoringRepeatedQueenChecks();
    }
    // A mate found although the repeated checks were left out gives 0, and no mate gives 1.
    return int8_t(result ^ 1);
}

// Calls itself with the sides alternating: White needs one move that mates, Black needs one reply
// that escapes. Returns 1 for a mate within m_shPliesLeft and 0 otherwise. A stopped search also
// returns 0, so the stores below test for a stop first.
uint8_t TChessboard::FindMateIgnoringRepeatedQueenChecks() {
    TChessProblem& problem = *m_pProblem;
    TSearchContext& context = *m_pContext;
    TAggregatedTemporaryChessboardRegister& reg = problem.m_tempRegister;
    if (IsStopForEveryThread(problem)) return 0;
    if (m_shPliesLeft <= 1) return HasMateInOne() ? 1 : 0;
    TChessMove moves[fixed_depth_mates::kListSize];

    if (IsWhiteToMove()) {
        if (MayProbe(*this)) {
            const uint8_t known = Probe(*this);
            // A doubtful entry reads as no mate here, as the black nodes read it.
            if (known == 1) return 1;
            // A doubtful entry settles the node only while m_nRootKind is below 2; otherwise the
            // moves are searched.
            if (known == 0 || (known == MR_DOUBTFUL && m_nRootKind < 2)) return 0;
        }
        const int count = fixed_depth_mates::GenerateWhiteMoves(*this, moves);
        for (int i = 0; i < count; ++i) {
            TChessboard& child = trial_moves::ChildSlot(*this);
            if (!child.MakeWhiteMove(moves[i])) continue;
            if (child.FindMateIgnoringRepeatedQueenChecks() == 0) continue;
            const bool stopped = IsStopAimedAtThread(problem, context) || LoadPauseRequest(context) >= 2;
            // A mate found during a stop is still returned but not stored. When the register is
            // full, some data is emptied and the room is checked again, as the emptying may not
            // free enough.
            if (!stopped && IsRegisterKeyEligible() &&
                (reg.HasRoomForInsert() || (reg.EmptySomeDataWhenRegisterFull(false) && reg.HasRoomForInsert()))) {
                // Under nested deepening the entry is filed deeper by two plies for each extra
                // move: 5 plies left and 2 extra moves give 9.
                const uint16_t extra =
                    context.m_nDeepeningNesting ? uint16_t(2 * context.m_shDeepeningExtraMoves) : 0;
                TMoveRestrictionKeyMarker marker(*this);
                reg.Insert(uint16_t(m_shPliesLeft + extra), *this, true);
            }
            return 1;
        }
        // The key leaves castling and en passant rights out: a "no mate" of a
        // position with such rights would be read for its twin without them,
        // where Black may lack the defence, so only eligible positions store.
        if (m_shPliesAtRoot > 9 && m_shPliesLeft >= 3 && !IsOnlyStopAimedAtThread(problem, context) &&
            IsRegisterKeyEligible()) {
            TMoveRestrictionKeyMarker marker(*this);
            reg.InsertDoubtful(m_shPliesLeft, *this, m_nSpecialHeuristics, m_nHeuristicStateWord);
        }
        return 0;
    }

    int count = fixed_depth_mates::GenerateBlackReplies(*this, moves);
    bool ordered = false;
    // Ordering is left out for fewer than three replies or close to the end of the depth. A
    // negative count from the sort ends the node as no mate.
    if (count >= 3 && m_shPliesLeft >= 4) {
        count = SortBlackReplies<0, 1, 0>(this, uint8_t(count), moves);
        if (count < 0) return 0;
        ordered = true;
    }
    const bool previousQueenCheck = WasQueenCheck(m_pParent);
    bool anyMade = false;
    for (int i = 0; i < count; ++i) {
        const TChessMove reply = moves[i];
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove played = reply;
        const uint8_t made = child.MakeBlackMove(played, ordered);
        // A value of 255 ends the whole node as no mate, while 0 skips just this reply.
        if (made == 255) return 0;
        if (made == 0) continue;
        // Set before any check is left out. A position whose legal replies are all omitted
        // therefore counts as mated and is not taken for a stalemate below.
        anyMade = true;
        const uint8_t whiteKing = WhiteKingSquare();
        // This board still shows the position before the reply, with the queen on its old square.
        // That square is therefore excepted when the line from the new square to the king is
        // tested for blockers.
        if (previousQueenCheck && reply.m_nFrom < 64 && m_aSquares[reply.m_nFrom] == BQ && made == 1 &&
            AreAligned(reply.m_nTo, whiteKing) && reply.m_nTo != whiteKing &&
            IsBetweenEmptyExcept(m_aSquares, reply.m_nTo, whiteKing, reply.m_nFrom)) {
            const TChessboard* earlier = EarlierBlackMove(m_pParent);
            // The second half spares short steps along the rim: h5 to h6 is not covered, while h5
            // to h7 is, by its length, and h5 to g6 is, because it lands on the inner files and
            // ranks.
            const bool applies =
                ((m_aPieceCounts[PC_WQ] <= 1 && KingDistance(whiteKing, BlackKingSquare()) > 2) ||
                 (earlier && earlier->m_nWhiteChecker != kNoSquare)) &&
                ((FileOf(reply.m_nTo) >= 1 && FileOf(reply.m_nTo) <= 6 && RankOf(reply.m_nTo) >= 1 &&
                  RankOf(reply.m_nTo) <= 6) ||
                 KingDistance(reply.m_nFrom, reply.m_nTo) > 1);
            // When the h7 pattern test succeeds the check is searched after all, unless it is the
            // fourth in a row by the same queen.
            if (applies && !(child.TestQueenPawnMatePatternOnH7() && !IsFourthQueenCheckInARow(*this, reply))) {
                uint8_t attacker[2];
                // A check that loses the queen is searched like an ordinary reply. With two or
                // more white queens, one unpinned attacker of the queen's new square is enough.
                const bool won = child.IsLastMovedPieceCheaplyWon() ||
                                 (m_aPieceCounts[PC_WQ] >= 2 &&
                                  child.FindUnpinnedWhiteAttackerExceptKing(int8_t(FileOf(reply.m_nTo)),
                                                                            int8_t(RankOf(reply.m_nTo)), attacker));
                if (!won) continue; // the repeated check is left out
            }
        }
        if (MayProbe(child)) {
            const uint8_t known = Probe(child);
            if (known == 1) continue;
            // Stricter than the white node's own probe: a doubtful entry counts as an escape here
            // whatever m_nRootKind is. Only a missing or stopped verdict leads to a search.
            if (known != MR_NO_VERDICT && known != MR_STOPPED) return 0;
        }
        const TChessboard saved = child;
        const uint16_t full = child.m_shPliesLeft;
        bool mated = false;
        // The depth grows by two plies so that short mates are found before the full depth is
        // tried: with 5 plies left it runs 1, 3, 5. The last pass is cut to the exact remaining
        // depth.
        for (uint16_t plies = 1;; plies = uint16_t(plies + 2)) {
            const uint16_t depth = plies < full ? plies : full;
            child.m_shPliesLeft = depth;
            mated = child.FindMateIgnoringRepeatedQueenChecks() != 0;
            // The search may change the child, including its depth, so each pass starts from the
            // saved copy.
            child = saved;
            if (mated || depth >= full) break;
        }
        if (!mated) return 0;
    }
    // No legal reply: mate in check, stalemate otherwise.
    if (!anyMade && m_nBlackChecker == kNoSquare) return 0;
    return 1;
}
