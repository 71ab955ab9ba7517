// Safe mode for the starting position: quick mode (repetitions stored as
// doubtful) can overlook solutions where both sides have few mobile men, so
// such positions are solved without it.
#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "board/trial_moves.h"
#include "heuristics/sea_snake_steps.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

// The scan covers the whole array and not just the first m_nWatchedFigureCount entries, so what
// the unused slots hold also counts for the answer.
bool IsWatched(const TChessboard& b, uint8_t square) {
    for (uint8_t s : b.m_aWatchedFigures)
        if (s == square) return true;
    return false;
}

bool Contains(const TSquareList64& list, uint8_t square) { return list.Contains(square); }

// The last entry fills the gap, so order is lost: removing a from {a, b, c} leaves {c, b}. An
// absent square leaves the list as it was, and callers must not rely on which square comes first
// afterwards.
void Remove(TSquareList64& list, uint8_t square) {
    for (uint8_t i = 0; i < list.m_nCount; ++i)
        if (list.m_aSquares[i] == square) {
            list.m_aSquares[i] = list.m_aSquares[--list.m_nCount];
            return;
        }
}

// A black pawn that can step while two more stand behind it on its file.
// Only a plain pawn (0x82) steps; the pawns behind it count by kind.
bool HasAdvancingBlackPawnColumn(const TChessboard& b) {
    // Squares 8 to 55 are ranks 1 to 6, so the step square s - 8 is on the board for each of them.
    for (int s = 8; s < 56; ++s) {
        if (b.m_aSquares[s] != BP) continue;
        const int f = FileOf(s), r = RankOf(s);
        if (b.m_aSquares[s - 8]) continue;
        bool whiteAhead = false;
        // A white man on either square the pawn could capture on rules this pawn out; the search
        // goes on with the next one.
        for (int df = -1; df <= 1; df += 2)
            if (IsOnBoard(f + df, r - 1) && (b.m_aSquares[SquareOf(f + df, r - 1)] & WHITE)) whiteAhead = true;
        if (whiteAhead) continue;
        int behind = 0;
        // The count runs up the file to rank 6. A code equal to WP ends it, while other men in
        // between are passed over. A pawn on rank 2 with black pawns on ranks 4 and 5 reaches 2
        // and qualifies.
        for (int rr = r + 1; rr <= 6; ++rr) {
            const uint8_t code = b.m_aSquares[SquareOf(f, rr)];
            if (code == WP) break;
            if (IsBlackPawnKind(code)) ++behind;
        }
        if (behind >= 2) return true;
    }
    return false;
}

int CountMarkedBlackPawns(const TChessboard& b) {
    int n = 0;
    for (const uint8_t code : b.m_aSquares) n += code == (BP | MARK);
    return n;
}

} // namespace

// Officers and pawns together must come to exactly one. A lone pawn therefore qualifies here,
// while ShouldForceSafeMode answers false for one pawn without officers.
bool TChessboard::ForceSafeModeForSingleWhiteMan() {
    if (HasSpecialHeuristic(SH_REDUCTIONTOGLOBREGPOS | SH_SINGLEQUEENMATE | SH_DONTLETFIGUREUNBLOCK)) return false;
    if (WhiteOfficers(*this) + m_aPieceCounts[PC_WP] != 1) return false;
    m_pProblem->m_bSafeMode.store(1, std::memory_order_relaxed);
    return true;
}

// The rules run in order and the first that fires sets the problem's flag and returns true. A
// false result does not mean that nothing changed: on the way the method may have added a watched
// figure and altered the special heuristics, the state word and the context.
bool TChessboard::ShouldForceSafeMode(bool bSeaSnake, TProbeCache* pReleaseCache) {
    TChessProblem& problem = *m_pProblem;
    TSearchContext& ctx = *m_pContext;
    auto safe = [&] {
        problem.m_bSafeMode.store(1, std::memory_order_relaxed);
        return true;
    };
    // True can be returned only by a call that found the flag clear, since a flag already set
    // gives false. The limit lets 13 plies through and stops 12.
    if (problem.m_bSafeMode.load(std::memory_order_relaxed) || m_shPliesLeft < 13) return false;
    const uint8_t* c = m_aPieceCounts;
    // The sea snake moves one piece back and forth: safe unless loose
    // pieces or a pawn column can break the pattern.
    if (HasSpecialHeuristic(SH_SEASNAKE) || bSeaSnake) {
        // This branch decides alone, so none of the material or mobility rules below is reached
        // for a sea snake.
        if (ctx.m_aSeaSnakeTriggerSquares.m_nCount) return false;
        if (HasAdvancingBlackPawnColumn(*this)) return false;
        return safe();
    }
    const int wOff = WhiteOfficers(*this), bOff = BlackOfficers(*this);
    if (c[PC_WP] == 1 && wOff == 0) return false;
    if (HasSpecialHeuristic(SH_SWEEPINGWHITEROOK)) return safe();
    // The count table leaves a marked pawn (0xA2) out; it is still a pawn of
    // Black's material.
    const int markedPawns = CountMarkedBlackPawns(*this);
    // Material is compared with the marked pawns added, and the next test also adds them to the
    // pawn count, so a marked pawn keeps Black from passing as pawnless. With White at 9, a single
    // black officer worth 4 fires the rule (8 < 9), and one worth 5 does not (10 < 9 fails).
    const int w = Material(*this, 0), b = Material(*this, 1) + markedPawns;
    if (c[PC_BP] + markedPawns == 0 && bOff == 1 && 2 * b < w) return safe();

    const bool whiteInCheck = m_nWhiteChecker != kNoSquare;
    // With White in check the mobility rules are skipped and control goes straight to the
    // key-figure rule.
    if (!whiteInCheck) {
        // Mobile men of both sides.
        TSquareList blackMobile{};
        TSquareList64 whiteMobile{};
        const uint8_t n = ListMobileBlackMen(0, &blackMobile);
        uint8_t m = ListMobileWhiteMen(0, &whiteMobile);
        // This is Black's sole mobile man when n is 1, and kNoSquare when n is 0, so a rule that
        // indexes the board with it must test n or the square first.
        const uint8_t first = n ? blackMobile.m_aSquares[0] : kNoSquare;
        const uint8_t whiteKing = WhiteKingSquare();
        const uint8_t blackKing = BlackKingSquare();
        // The mask 0x5F drops the MARK bit 0x20, so a marked white pawn counts as well. The lambda
        // reads the list at the time of the call, and both calls come before the key figure is
        // removed.
        auto whitePawnMobile = [&] {
            for (uint8_t i = 0; i < whiteMobile.m_nCount; ++i)
                if ((m_aSquares[whiteMobile.m_aSquares[i]] & 0x5F) == WP) return true;
            return false;
        };
        const bool dlfu = HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK);
        // One black man swinging while the white king walks: the pendulum
        // steps of the sea-snake analysis decide, without the watch rule.
        if (n == 1 && m >= 1 && Contains(whiteMobile, whiteKing) && m_aSquares[first] != BK &&
            !IsBlackPawnKind(m_aSquares[first]) && !whitePawnMobile()) {
            // Clearing the flag also calls for a new state word, so both words are saved. They are
            // put back before the result is tested, because the return that follows would
            // otherwise leave the board with altered heuristics. The record, work lists and route
            // are thrown away; only the yes or no is used.
            const uint32_t heuristics = m_nSpecialHeuristics, state = m_nHeuristicStateWord;
            m_nSpecialHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
            m_nHeuristicStateWord = ComputeHeuristicStateWord();
            TSeaSnakeParameters record;
            TSeaSnakeWork work;
            std::vector<TSeaSnakeRouteStep> route;
            const bool pendulum = RunSeaSnakePendulumSteps(*this, record, work, route);
            m_nSpecialHeuristics = heuristics;
            m_nHeuristicStateWord = state;
            if (pendulum) return safe();
        }
        if (dlfu && first != kNoSquare && IsWatched(*this, first) && whitePawnMobile()) return false;
        // The key figure does not count as mobile in the rules below. The Contains test keeps the
        // list and m in step: without it m could drop although nothing was removed, and from 0 it
        // would wrap to 255.
        if (HasSpecialHeuristic(SH_KEYWHITEFIGURE) && Contains(whiteMobile, ctx.m_nKeyWhiteFigureSquare)) {
            Remove(whiteMobile, ctx.m_nKeyWhiteFigureSquare);
            --m;
        }
        bool toRule10 = false;
        // Black has the material: watch its only mobile figure.
        if (w < b) {
            // The sole mobile man is added to the watched figures only if it is not the king, is
            // not watched yet and a slot is free. The limit of 8 keeps the index within 0 to 7:
            // with 7 watched the new one takes slot 7, and the next is refused.
            if (n == 1 && dlfu && ctx.m_nWatchedFigureCount < 8 && first != blackKing &&
                MinBlackOfficerMobilityAfterWhiteMoves() == 0 && !IsWatched(*this, first)) {
                const bool pawn = IsBlackPawnKind(m_aSquares[first]);
                const bool atRoot = m_shPliesLeft == m_shPliesAtRoot;
                // A pawn is accepted at the root, or later once a pawn has been accepted before,
                // which m_bWatchedPawnAtRoot remembers. Other figures need neither condition.
                if (!pawn || ctx.m_bWatchedPawnAtRoot || atRoot) {
                    const uint8_t i = ctx.m_nWatchedFigureCount++;
                    // The board's array and the two context arrays share one index, so the three
                    // entries must be written together.
                    m_aWatchedFigures[i] = first;
                    ctx.m_aWatchedFigureSquares[i] = first;
                    ctx.m_aWatchedFigureRootSquares[i] = first;
                    if (pawn) ctx.m_bWatchedPawnAtRoot = 1;
                    // Without a cache the release step is left out and the heuristics stay as they
                    // are. A result of 0 exchanges two king heuristics for SH_KEEPKINGONTHEEDGE
                    // and sets the two matching context flags.
                    if (pReleaseCache && ReleaseUnneededWatchedFigures(i, pReleaseCache) == 0) {
                        m_nSpecialHeuristics =
                            (m_nSpecialHeuristics & ~uint32_t(SH_ASSERTBLACKKINGSURROUNDED | SH_KEEPKINGWITHINEXTEDGE)) |
                            SH_KEEPKINGONTHEEDGE;
                        ctx.m_bStrictKingOnEdge = 1;
                        ctx.m_bSecondEdgeKingFlag = 1;
                    }
                    // The state word is recomputed last, after the watched list and the heuristic
                    // flags have both been updated.
                    m_nHeuristicStateWord = ComputeHeuristicStateWord();
                }
            }
            // The flag is read afresh instead of taken from dlfu, so a change made while releasing
            // figures would be seen. With White at 3, Black needs at least 12, and six mobile men
            // besides.
            if (!HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK) && b >= 4 * w && n >= 6) {
                if (wOff == 1) return safe();
                toRule10 = true;
            }
        }
        // Few mobile men on both sides.
        if (!toRule10 && n < 2 && m < 3) {
            // This is a veto. As long as it stays false the block ends in safe mode; each test
            // below may set it to hand the position on to the later rules.
            bool toStep5 = false;
            const bool dlfuNow = HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK);
            if (n == 1 && dlfuNow && IsWatched(*this, first)) {
                // The sole mobile black man is a watched one: with at most one mobile white man
                // that is enough, and with two, one of them has to be a line piece that pins
                // something.
                if (m < 2) return safe();
                if (m == 2) {
                    for (uint8_t i = 0; i < 2; ++i) {
                        const uint8_t s = whiteMobile.m_aSquares[i];
                        const uint8_t kind = m_aSquares[s] & 0x1F;
                        if ((kind == PK_BISHOP || kind == PK_ROOK || kind == PK_QUEEN) && GetBlackPiecePinnedBy(s))
                            return safe();
                    }
                }
            }
            // A mobile white queen or rook is a veto by itself. The mask 0x1F strips colour and
            // mark and leaves the kind.
            for (uint8_t i = 0; i < whiteMobile.m_nCount && !toStep5; ++i) {
                const uint8_t kind = m_aSquares[whiteMobile.m_aSquares[i]] & 0x1F;
                if (kind == PK_QUEEN || kind == PK_ROOK) toStep5 = true;
            }
            // A mobile white king is a veto with two exceptions. One is a black king without
            // flight at distance 2 while White has two mobile men; m is below 3 here, so m >= 2
            // means exactly two. The other is a bishop against a knight with at least six men
            // around the black king, for instance three of each colour.
            if (!toStep5 && Contains(whiteMobile, whiteKing)) {
                const bool flightEnds = m >= 2 && KingDistance(whiteKing, blackKing) == 2 &&
                                        !HasFlightSquareFrom(m_nBlackKingFile, m_nBlackKingRank);
                if (!flightEnds) {
                    int around = CountBlackPiecesNextToBlackKing();
                    for (int s = 0; s < 64; ++s)
                        if ((m_aSquares[s] & WHITE) && KingDistance(s, blackKing) <= 1) ++around;
                    const bool bishopAgainstKnight = c[PC_BB] == 1 && c[PC_BN] + c[PC_BR] + c[PC_BQ] == 0 &&
                                                     c[PC_WN] == 1 && c[PC_WB] + c[PC_WR] + c[PC_WQ] == 0;
                    if (around < 6 || !bishopAgainstKnight) toStep5 = true;
                }
            }
            if (!toStep5 && n > 0 && (m_aSquares[first] & 0x9F) == BB) {
                uint8_t whiteBishop = kNoSquare;
                for (uint8_t i = 0; i < whiteMobile.m_nCount; ++i)
                    if ((m_aSquares[whiteMobile.m_aSquares[i]] & 0x5F) == WB) whiteBishop = whiteMobile.m_aSquares[i];
                // With both sides' bishops mobile, each white bishop move is tried on a child
                // board. One that leaves the black king without a flight square is a veto. A black
                // bishop caged by white pawns makes the trial needless, and so the veto does not
                // arise here.
                if (whiteBishop != kNoSquare && m != 1 && !IsBlackBishopCagedByWhitePawns(first, nullptr)) {
                    TChessMove moves[kMaxMoves];
                    const uint8_t count = GenerateWhitePieceMoves(whiteBishop, moves);
                    for (uint8_t i = 0; i < count && !toStep5; ++i) {
                        TChessboard& child = trial_moves::ChildSlot(*this);
                        if (!child.MakeWhiteMove(moves[i])) continue;
                        if (!child.HasFlightSquareFrom(child.m_nBlackKingFile, child.m_nBlackKingRank)) toStep5 = true;
                    }
                }
            }
            if (!toStep5) return safe();
            // A shut-in black king among many pieces.
            if (m == 1 && whiteMobile.m_aSquares[0] == whiteKing && n == 1 && first == blackKing &&
                trial_moves::CountBlackKingFlightsKingLifted(*this) == 1 && wOff >= 3 && bOff >= 3)
                return safe();
        }
        // Edge rule.
        if (BlackKingEdgeDistance() == 0 && c[PC_WB] + c[PC_WN] < 3 && c[PC_WQ] + c[PC_WR] == 0 &&
            problem.m_shWhiteMaterial < problem.m_shBlackMaterial &&
            !HasFlightSquareFrom(m_nBlackKingFile, m_nBlackKingRank) && CountWhiteOfficerAttackersOfBlackKingZone() != 0)
            return safe();
        // Lone-king rule.
        if (n == 1 && first == blackKing && ListMobileBlackMenByUsefulMove(0, nullptr) == 1 &&
            ListBlackMenWithMovesNoPawnPushes(0, nullptr) > 1 &&
            trial_moves::CountBlackKingFlightsKingLifted(*this) == 1 && wOff + 1 < 3) {
            // The condition wOff + 1 < 3 admits at most one white officer. If a single-queen mate
            // is detected, the position is not decided here and passes to the next rules.
            if (!DetectSingleQueenMate()) return safe();
        }
        // Heavy-blockade rule.
        if (ctx.m_nWatchedFigureCount >= 7 && ctx.m_nExtraWatchedFigureCount >= 7 && c[PC_WQ] + c[PC_WR] >= 2)
            return safe();
        // The flight test comes first because the mate test plays out every white move and the
        // replies to it.
        if (HasFlightSquareFrom(m_nBlackKingFile, m_nBlackKingRank) && HasPlainMateInTwo()) return safe();
    }

    // Key-figure rule.
    if (HasSpecialHeuristic(SH_KEYWHITEFIGURE)) {
        const uint8_t movers = CountBlackMenWithMovesNoPawnPushes();
        // Two movers are accepted only while White is in check; otherwise Black must have exactly
        // one. This rule is reached with White in check as well, unlike the mobility rules.
        if (movers == 1 || (movers == 2 && whiteInCheck)) {
            TSquareList64 useful{};
            ListUsefulWhiteFigures(0, &useful);
            const uint8_t key = ctx.m_nKeyWhiteFigureSquare;
            Remove(useful, key);
            if (useful.m_nCount < 2) return safe();
            const uint8_t blocker = ctx.m_nKeyFigureBlockerSquare;
            // The bound keeps kNoSquare from passing as an edge square when no blocker is
            // recorded.
            auto onEdge = [](uint8_t s) {
                return s < 64 && (FileOf(s) == 0 || FileOf(s) == 7 || RankOf(s) == 0 || RankOf(s) == 7);
            };
            const int bkf = m_nBlackKingFile, bkr = m_nBlackKingRank;
            if (HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) && BlackKingEdgeDistance() == 0 && onEdge(key) &&
                onEdge(blocker) && (m_aSquares[key] & 0x5F) == WR) {
                // When rook and blocker share a file, the black king must be on that file;
                // otherwise it must be on the rook's rank. With the rook on file 0, rank 0, and
                // the blocker on file 0, rank 4, a king on file 0 qualifies. The order of the
                // three on the line is not tested.
                const bool onLine = FileOf(key) == FileOf(blocker) ? bkf == FileOf(key) : bkr == RankOf(key);
                if (onLine) {
                    // These are the king's neighbours on the line next to the edge, at most two
                    // calls of three squares. A king at file 0, rank 0 gives (1,0), (1,1), (0,1)
                    // and (1,1) again; the repeat does no harm, as one attacked square is enough.
                    uint8_t inner[6];
                    int count = 0;
                    auto collect = [&](bool fileLine, int line) {
                        for (int d = -1; d <= 1; ++d) {
                            const int f = fileLine ? line : bkf + d, r = fileLine ? bkr + d : line;
                            if (IsOnBoard(f, r)) inner[count++] = SquareOf(f, r);
                        }
                    };
                    if (bkf == 0 || bkf == 7) collect(true, bkf == 0 ? 1 : 6);
                    if (bkr == 0 || bkr == 7) collect(false, bkr == 0 ? 1 : 6);
                    int idle = 0;
                    for (uint8_t i = 0; i < useful.m_nCount; ++i) {
                        const uint8_t piece = useful.m_aSquares[i];
                        bool attacks = false;
                        for (int j = 0; j < count && !attacks; ++j)
                            attacks = inner[j] != piece && DoesPieceAttackSquare(inner[j], piece);
                        if (!attacks) ++idle;
                    }
                    if (idle < 2) return safe();
                }
            }
        }
    }
    return false;
}

// A white move holds when no black reply refutes it, a refutation being a reply after which White
// has no mate in one. An immediate mate counts too, so true means mate in at most two. All moves
// are made on child boards.
bool TChessboard::HasPlainMateInTwo() {
    TChessMove moves[kMaxMoves];
    const int count = trial_moves::GenerateWhiteMoves(*this, moves);
    for (int i = 0; i < count; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        if (!child.MakeWhiteMove(moves[i])) continue;
        TChessMove replies[kMaxMoves];
        int n = trial_moves::GenerateBlackMoves(child, replies);
        if (n < 0) continue;
        n = child.RemoveIllegalBlackMoves(replies, uint8_t(n));
        // No legal reply is mate only if Black is in check; a stalemating move is dropped and the
        // next one tried.
        if (n == 0) {
            if (child.m_nBlackChecker != kNoSquare) return true;
            continue;
        }
        bool holds = true;
        for (int j = 0; j < n && holds; ++j) {
            TChessboard& grandchild = trial_moves::ChildSlot(child);
            // A result of 0 passes over this reply, while 255 refutes the white move at once.
            const uint8_t result = grandchild.MakeBlackMove(replies[j], false);
            if (result == 0) continue;
            if (result == 255) holds = false;
            else if (grandchild.m_nWhiteChecker != kNoSquare) continue;
            else if (!grandchild.HasMateInOne()) holds = false;
        }
        if (holds) return true;
    }
    return false;
}

// The search spreads over the diagonals from the square and answers false at the first way out: a
// white officer to take, a white king or pawn beyond the first step that no white pawn covers, or
// an empty uncovered square beyond the first step. Outside callers pass null for pVisited. The
// recursion hands on one shared list, so a square already seen is not started from again and the
// search ends.
bool TChessboard::IsBlackBishopCagedByWhitePawns(uint8_t square, TSquareList64* pVisited) {
    TSquareList64 local{};
    TSquareList64& visited = pVisited ? *pVisited : local;
    visited.Insert(square);
    auto covered = [&](int s) { return CanWhitePawnCaptureOnSquare(int8_t(FileOf(s)), int8_t(RankOf(s))); };
    auto freeNeighbour = [&](int f, int r) {
        return IsOnBoard(f, r) && !(m_aSquares[SquareOf(f, r)] & BLACK) && !visited.Contains(SquareOf(f, r));
    };
    for (int df = -1; df <= 1; df += 2)
        for (int dr = -1; dr <= 1; dr += 2) {
            const int nf = FileOf(square) + df, nr = RankOf(square) + dr;
            if (!freeNeighbour(nf, nr)) continue;
            const int n = SquareOf(nf, nr);
            visited.Insert(uint8_t(n));
            const uint8_t code = m_aSquares[n];
            const uint8_t kind = code & 0x1F;
            if ((code & WHITE) && kind != PK_KING && kind != PK_PAWN) return false;
            const bool nCovered = covered(n);
            if ((code & WHITE) && nCovered) continue;
            for (int f = nf + df, r = nr + dr; IsOnBoard(f, r); f += df, r += dr) {
                const int s = SquareOf(f, r);
                const uint8_t sc = m_aSquares[s];
                if (sc & BLACK) break;
                visited.Insert(uint8_t(s));
                const uint8_t sk = sc & 0x1F;
                if ((sc & WHITE) && sk != PK_KING && sk != PK_PAWN) return false;
                const bool sCovered = covered(s);
                if (sc & WHITE) {
                    if (!sCovered) return false;
                    break;
                }
                if (!sCovered) return false;
            }
            // An uncovered first step is not yet a way out. The bishop could stand there, so the
            // search goes on from that square's own diagonal neighbours.
            if (!nCovered)
                for (int ef = -1; ef <= 1; ef += 2)
                    for (int er = -1; er <= 1; er += 2)
                        if (freeNeighbour(nf + ef, nr + er) &&
                            !IsBlackBishopCagedByWhitePawns(SquareOf(nf + ef, nr + er), &visited))
                            return false;
        }
    return true;
}
