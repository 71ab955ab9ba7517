// The sea-snake analysis of one position: the pendulum, the guard duties of
// White's pieces, at most one tempo bishop on the white king's route, and
// the record the candidate generator follows.
#include <cstring>
#include <utility>
#include <map>
#include <vector>

#include "board/attack_tables.h"
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/king_routes.h"
#include "heuristics/sea_snake_steps.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

// A TSquareList holds 23 squares. Once it is full, a further square is dropped without notice.
void AddOnce(TSquareList& list, uint8_t square) {
    if (!list.Contains(square) && list.m_nCount < 23) list.Insert(square);
}

// The pendulum piece where it stands now: on one of its two squares when
// its code is there, else wherever the tracked-piece lookup finds it.
uint8_t PendulumPresentSquare(const TChessboard& b, const TSeaSnakeParameters& r) {
    // The bound tests come before the indexing because either square may be 255. The lookup's
    // result is normalised, so callers can compare with kNoSquare instead of testing the range.
    const uint8_t code = r.m_nPendulumPieceCode;
    if (r.m_nPendulumSquare2 < 64 && b.m_aSquares[r.m_nPendulumSquare2] == code) return r.m_nPendulumSquare2;
    if (r.m_nPendulumSquare1 < 64 && b.m_aSquares[r.m_nPendulumSquare1] == code) return r.m_nPendulumSquare1;
    const uint8_t s = b.FindTrackedPieceSquare(r.AsTrackedPiece());
    return s < 64 ? s : kNoSquare;
}

// Black attacks the square with the piece on `lifted` off the board.
bool AttackedByBlackWithout(TChessboard& b, int s, uint8_t lifted) {
    uint8_t attacker;
    // Lifting the piece takes away its own attacks and opens the lines it was blocking, so a
    // square behind it counts as attacked by a black line piece further back.
    trial_moves::TLiftedSquare lift(b, lifted);
    return b.FindBlackAttacker(int8_t(FileOf(s)), int8_t(RankOf(s)), &attacker) != 0;
}

// The pendulum piece, moved onto `from`, attacks s.
bool PendulumAttacksFrom(TChessboard& b, uint8_t present, uint8_t from, int s) {
    // A missing square attacks nothing, so a pendulum with one known square can never cover a
    // square from both.
    if (from >= 64) return false;
    if (from == present) return b.DoesPieceAttackSquare(uint8_t(s), present);
    const uint8_t code = b.m_aSquares[present], there = b.m_aSquares[from];
    // The move is made on the live board, so the former contents of both squares are saved and put
    // back before returning. A piece standing on the target square survives the trial.
    b.m_aSquares[present] = 0;
    b.m_aSquares[from] = code;
    const bool attacks = b.DoesPieceAttackSquare(uint8_t(s), from);
    b.m_aSquares[from] = there;
    b.m_aSquares[present] = code;
    return attacks;
}

// The king may use s: no white piece, Black does not attack it with the
// pendulum lifted, and the pendulum does not cover it from both squares.
bool IsKingSquareUsable(TChessboard& b, int s, uint8_t present, uint8_t squareA, uint8_t squareB) {
    // The king's own square is exempt, since it is where the route starts. With no pendulum on the
    // board, the attack test is made on the position as it is.
    if (IsWhitePiece(b.m_aSquares[s]) && b.m_aSquares[s] != WK) return false;
    if (present < 64 && AttackedByBlackWithout(b, s, present)) return false;
    if (present >= 64 && b.IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s)))) return false;
    // The two pendulum squares need no further test, since the king is meant to get there.
    // Elsewhere, coverage from one of the two squares does not matter: the king can step in while
    // the piece stands on the other one. Only coverage from both bars the square.
    if (s == squareA || s == squareB || present >= 64) return true;
    return !(PendulumAttacksFrom(b, present, squareA, s) && PendulumAttacksFrom(b, present, squareB, s));
}

// The white king's shortest route from where it stands to s over the
// allowed squares; 255 when there is none.
uint8_t RouteLengthTo(const TChessboard& b, const uint8_t* allowed, int s) {
    uint8_t route[64];
    const uint8_t n = b.FindKingRoute(b.m_nWhiteKingFile, b.m_nWhiteKingRank, int8_t(FileOf(s)), int8_t(RankOf(s)),
                                      allowed, route, 0, nullptr, 255);
    // A length of 128 or more means that no route was found. It becomes 255, which loses every
    // comparison with a real length.
    return n < 128 ? n : kNoSquare;
}

// The approach square of one strategy: among the squares `pick` accepts,
// the one the king reaches by the shortest route (square order on a tie).
template <class Pick>
uint8_t NearestReachable(const TChessboard& b, const uint8_t* allowed, Pick pick) {
    // Starting at 255 with a strict comparison, an unreachable square cannot win, and the result
    // stays kNoSquare when nothing accepted can be reached.
    uint8_t best = kNoSquare, bestLength = kNoSquare;
    for (int s = 0; s < 64; ++s) {
        if (!allowed[s] || !pick(s)) continue;
        const uint8_t n = RouteLengthTo(b, allowed, s);
        if (n < bestLength) {
            best = uint8_t(s);
            bestLength = n;
        }
    }
    return best;
}

} // namespace

// The pawn can act if it has something to capture, or if no black pawn stands ahead of it on its
// file. Other men ahead do not count as a block. On rank 3 with a black pawn on rank 5 of the same
// file and nothing to take on rank 4, the answer is false.
bool TChessboard::CanWhitePawnStillAct(uint8_t square) const {
    const int f = FileOf(square), r = RankOf(square);
    if (r < 7)
        for (int df = -1; df <= 1; df += 2)
            if (f + df >= 0 && f + df < 8 && IsBlackPiece(m_aSquares[SquareOf(f + df, r + 1)])) return true;
    for (int rr = r + 1; rr < 8; ++rr)
        if (IsBlackPawnKind(m_aSquares[SquareOf(f, rr)])) return false;
    return true;
}

// The list lives in the search context, which must exist. It is cleared first, so nothing is
// carried over from an earlier position.
void TChessboard::ListBlackPawnsBesideBoxedBishops() {
    TSquareList& list = m_pContext->m_aSeaSnakeBoxedBishopPawns;
    list.Clear();
    // Off-board diagonals count as closed, so a bishop in the corner is boxed by a single black
    // man and one on the edge by two.
    auto boxed = [&](int bf, int br) {
        for (int df = -1; df <= 1; df += 2)
            for (int dr = -1; dr <= 1; dr += 2)
                if (IsOnBoard(bf + df, br + dr) && !IsBlackPiece(m_aSquares[SquareOf(bf + df, br + dr)])) return false;
        return true;
    };
    for (int s = 0; s < 64; ++s) {
        if (!IsBlackPawnKind(m_aSquares[s])) continue;
        const int f = FileOf(s), r = RankOf(s);
        for (int df = -1; df <= 1; df += 2)
            for (int dr = -1; dr <= 1; dr += 2) {
                const int nf = f + df, nr = r + dr;
                if (!IsOnBoard(nf, nr) || m_aSquares[SquareOf(nf, nr)] != BB || !boxed(nf, nr)) continue;
                AddOnce(list, uint8_t(s));
                // One boxed bishop is enough, and the jump leaves both direction loops at once.
                goto next_pawn;
            }
    next_pawn:;
    }
}

// The king's route to the pendulum is looked for twice, with the rook on the board and with it
// lifted. The answer is true only if there is no route at first and one appears without the rook.
bool TChessboard::DoesPinnedRookBlockKingRoute(uint8_t rook, uint8_t present, uint8_t other) {
    uint8_t allowed[64];
    std::memset(allowed, 0, sizeof(allowed));
    for (int s = 0; s < 64; ++s) {
        if (other == 0) {
            allowed[s] = !IsWhitePiece(m_aSquares[s]) && !IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s)));
        } else {
            allowed[s] = IsKingSquareUsable(*this, s, present, present, other) && !IsWhitePiece(m_aSquares[s]);
        }
    }
    uint8_t route[64];
    const int8_t kf = m_nWhiteKingFile, kr = m_nWhiteKingRank;
    const int8_t tf = int8_t(FileOf(present)), tr = int8_t(RankOf(present));
    // The map leaves out squares with white pieces, and so the king's own; it is put back as the
    // start of the route.
    allowed[WhiteKingSquare()] = 1;
    if (FindKingRoute(kf, kr, tf, tr, allowed, route, 0, nullptr, 255) < 128) return false;
    const uint8_t rookCode = m_aSquares[rook];
    m_aSquares[rook] = 0;
    // Squares allowed in the first pass are kept without a new test, so lifting the rook can only
    // add to the map.
    for (int s = 0; s < 64; ++s) {
        if (allowed[s]) continue;
        if (other == 0)
            allowed[s] = !IsWhitePiece(m_aSquares[s]) && !IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s)));
        else
            allowed[s] = IsKingSquareUsable(*this, s, present, present, other) && !IsWhitePiece(m_aSquares[s]);
    }
    m_aSquares[rook] = rookCode;
    allowed[WhiteKingSquare()] = 1;
    return FindKingRoute(kf, kr, tf, tr, allowed, route, 0, nullptr, 255) < 128;
}

// The result is 0 and not kNoSquare when no rook is found, which is why the caller tests for rook
// > 0. The first suitable rook in square order is taken.
uint8_t TChessboard::FindPinnedBlackRookForSeaSnake(const TSeaSnakeParameters& record) {
    if (record.m_nPendulumSquare2 >= 64 || record.m_nPendulumSquare1 >= 64 || m_aPieceCounts[PC_BR] == 0) return 0;
    // With the white king lifted or not as the helper defines it, any flight square of the black
    // king ends the search at once.
    if (trial_moves::CountBlackKingFlightsKingLifted(*this) != 0) return 0;
    const uint8_t present = PendulumPresentSquare(*this, record);
    if (present == kNoSquare) return 0;
    const uint8_t other = present == record.m_nPendulumSquare2 ? record.m_nPendulumSquare1 : record.m_nPendulumSquare2;
    const uint8_t king = BlackKingSquare();
    for (int s = 0; s < 64; ++s) {
        if (m_aSquares[s] != BR || !IsBlackPieceImmobilisedByPin(int8_t(FileOf(s)), int8_t(RankOf(s)))) continue;
        if (!AreAligned(king, s)) continue;
        // The direction runs from the king to the rook and is followed beyond it, so the white
        // piece found there is the one pinning the rook.
        const int df = Sign(FileOf(s) - FileOf(king)), dr = Sign(RankOf(s) - RankOf(king));
        const uint8_t pinner = FindWhiteBishopOrQueenOnLine(int8_t(FileOf(s)), int8_t(RankOf(s)),
                                                            int8_t(df), int8_t(dr));
        if (pinner == kNoSquare) continue;
        const bool near = KingDistance(pinner, king) <= 1;
        const int8_t pf = int8_t(FileOf(pinner)), pr = int8_t(RankOf(pinner));
        if (m_nBlackChecker != kNoSquare && m_nBlackChecker != pinner) {
            if (near) {
                trial_moves::TLiftedSquare lift(*this, king);
                if (!IsSquareAttackedByWhiteScanning(pf, pr)) continue;
            }
        } else {
            if (near && !IsSquareAttackedByWhite(pf, pr)) continue;
            uint8_t attacker;
            // A pin is of no use if an unpinned black piece other than the king can take the
            // pinning piece. This test is left out while another white piece gives check.
            if (FindUnpinnedBlackAttackerExceptKing(pf, pr, &attacker)) continue;
        }
        if (DoesPinnedRookBlockKingRoute(uint8_t(s), present, other)) return uint8_t(s);
    }
    return 0;
}

// The result is the king's route together with the bishop squares that suit each step. The route
// is cleared first and filled only at the end, so it is empty whenever the answer is false.
bool TChessboard::BuildBishopTempoRoute(uint8_t square, uint8_t rook, const TSeaSnakeParameters& record,
                                        std::vector<TSeaSnakeRouteStep>& route) {
    route.clear();
    if (m_aSquares[square] != WB || !m_pContext) return false;
    // The route is worked out with White to move. If Black is to move, a null move is made on a
    // child board and the work is done there; this is refused when Black is in check or no plies
    // are left.
    if (!IsWhiteToMove()) {
        if (m_nBlackChecker != kNoSquare || m_shPliesLeft == 0) return false;
        TChessboard& pass = trial_moves::ChildSlot(*this);
        pass.MakeBlackNullMoveIfNotInCheck();
        return pass.BuildBishopTempoRoute(square, rook, record, route);
    }
    const uint8_t present = PendulumPresentSquare(*this, record);
    if (present == kNoSquare) return false;
    TChessMove moves[kMaxMoves];
    uint8_t n = GenerateWhiteBishopMoves(square, moves);
    uint8_t options[32];
    int count = 0;
    // Only empty squares count, so the bishop makes no captures here. The limit of 31 keeps one
    // place of the 32 free for the square where it stands now, since staying is an option too.
    for (uint8_t i = 0; i < n && count < 31; ++i)
        if (m_aSquares[moves[i].m_nTo] == 0) options[count++] = moves[i].m_nTo;
    options[count++] = square;
    uint8_t usable[64];
    std::memset(usable, 0, sizeof(usable));
    TSquareList lists[64];
    for (auto& l : lists) l.Clear();
    const uint8_t whiteKing = WhiteKingSquare();
    const int8_t rf = int8_t(FileOf(rook)), rr = int8_t(RankOf(rook));
    for (int o = 0; o < count; ++o) {
        // The bishop is moved by hand on the live board, so the whole board is copied first and
        // restored at the end of each option, including those where the king would stand attacked.
        const TChessboard saved = *this;
        if (options[o] != square) {
            m_aSquares[options[o]] = WB;
            m_aSquares[square] = 0;
            UpdateWhitePieceSquares();
        }
        if (!IsSquareAttackedByBlack(m_nWhiteKingFile, m_nWhiteKingRank)) {
            // The king is lifted so that it does not shield the squares behind it from a black
            // line piece.
            m_aSquares[whiteKing] = 0;
            for (int i = 0; i < 64; ++i) {
                if (IsWhitePiece(m_aSquares[i])) continue;
                if (!IsKingSquareUsable(*this, i, present, record.m_nPendulumSquare2, record.m_nPendulumSquare1)) continue;
                const uint8_t there = m_aSquares[i];
                // The king is tried on the square, with its stored file and rank changed along
                // with the board so that the two agree. The square is good only if the rook stays
                // immobilised by its pin and the black king has no flight; the present bishop
                // square is then noted for it.
                m_aSquares[i] = WK;
                m_nWhiteKingFile = int8_t(FileOf(i));
                m_nWhiteKingRank = int8_t(RankOf(i));
                const bool pinned = IsBlackPieceImmobilisedByPin(rf, rr);
                const bool noFlight = pinned && trial_moves::CountBlackKingFlightsKingLifted(*this) == 0;
                m_aSquares[i] = there;
                m_nWhiteKingFile = saved.m_nWhiteKingFile;
                m_nWhiteKingRank = saved.m_nWhiteKingRank;
                if (!noFlight) continue;
                usable[i] = 1;
                AddOnce(lists[i], options[o]);
            }
        }
        *this = saved;
    }
    // The start must be allowed even if it failed the tests above or was not tested.
    usable[whiteKing] = 1;
    uint8_t path[64];
    const uint8_t target = record.m_nPendulumSquare2;
    const uint8_t length = FindKingRoute(m_nWhiteKingFile, m_nWhiteKingRank, int8_t(FileOf(target)),
                                         int8_t(RankOf(target)), usable, path, 0, nullptr, 255);
    if (length == 0 || length >= 128) return false;
    for (uint8_t i = 0; i < length; ++i) {
        TSeaSnakeRouteStep step{};
        step.m_nSquare = path[i];
        step.m_bishopSquares = lists[path[i]];
        // A full list sets no condition, and an empty one stands for that. With six options and
        // all six noted for a square, the list is cleared.
        if (step.m_bishopSquares.m_nCount == count) step.m_bishopSquares.Clear();
        route.push_back(step);
    }
    return true;
}

// White's pieces are checked one by one. Each must be exempt, have its guard duties collected, or
// be a pawn that can no longer act, with one exception: a single bishop may serve as the tempo
// piece if a pinned black rook was found. The record and out may be the same object, so out is
// written at the end, after the last use of the record.
bool TChessboard::CollectSeaSnakeTempoPieces(const TSeaSnakeParameters& record, TSquareList& keyWhite,
                                             TSquareList& guards, TSquareList& pawns, TSquareList& loose,
                                             TSeaSnakePieceMap& map, std::vector<TSeaSnakeRouteStep>& route,
                                             TSeaSnakeParameters& out) {
    const uint8_t rook = FindPinnedBlackRookForSeaSnake(record);
    route.clear();
    TSeaSnakePieceMap local;
    int tempoPieces = 0;
    uint8_t tempoSquare = kNoSquare;
    std::vector<TSeaSnakeRouteStep> tempoRoute;
    const uint8_t blackKing = BlackKingSquare();
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsWhitePiece(code) || code == WK) continue;
        // A piece standing directly in front of a black pawn is exempt: it stops the pawn by
        // staying there.
        if (RankOf(s) < 7 && IsBlackPawnKind(m_aSquares[s + 8])) continue;
        if (keyWhite.Contains(uint8_t(s)) || guards.Contains(uint8_t(s))) continue;
        if (code == WN && KingDistance(s, blackKing) <= 3 &&
            !(std::abs(FileOf(s) - FileOf(blackKing)) == 3 && std::abs(RankOf(s) - RankOf(blackKing)) == 3))
            continue;
        // The boxed-in test is one of knights and line pieces; pawns have
        // their own rule below.
        if (code != WP && IsWhitePieceBlockedByOwnPieces(uint8_t(s))) continue;
        std::map<uint8_t, TSquareList> duties;
        if (code != WP) {
            if (!CollectWhitePieceGuardDuties(uint8_t(s), loose, duties)) {
                // The bishop is considered only after its guard duties have failed. Without a
                // pinned rook, or without a route, the failure of one piece ends the whole
                // analysis.
                if (rook > 0 && BuildBishopTempoRoute(uint8_t(s), rook, record, route)) {
                    ++tempoPieces;
                    tempoSquare = uint8_t(s);
                    tempoRoute = route;
                } else {
                    return false;
                }
            }
        } else if (CanWhitePawnStillAct(uint8_t(s))) {
            if (!CollectWhitePieceGuardDuties(uint8_t(s), loose, duties)) return false;
        } else {
            // A pawn that can no longer act gets no duties; it is listed for the king-route step
            // instead.
            AddOnce(pawns, uint8_t(s));
        }
        if (!duties.empty()) local[uint8_t(s)] = duties;
    }
    // The caller's map is replaced only after the loop has passed every piece, so an early false
    // leaves it as it was.
    map = local;
    // One tempo piece can be recorded, so a second one makes the pattern fail.
    if (tempoPieces > 1) {
        route.clear();
        return false;
    }
    if (tempoPieces == 1) {
        route = tempoRoute;
        out.m_nBlackRookSquare = rook;
        out.m_nTempoPieceSquare = tempoSquare;
    } else {
        route.clear();
    }
    return true;
}

void RunSeaSnakePendulumSearch(TChessboard& b, TSeaSnakeParameters& out, TSeaSnakeWork& w) {
    out = TSeaSnakeParameters::Fresh();
    // The pendulum is looked for with the white king on its triangle square.
    const int8_t kingFile = b.m_nWhiteKingFile, kingRank = b.m_nWhiteKingRank;
    uint8_t triangle = kNoSquare;
    if (b.IsWhiteToMove() && KingDistance(b.WhiteKingSquare(), b.BlackKingSquare()) <= 2)
        triangle = b.FindWhiteKingTriangleSquare();
    if (triangle != kNoSquare) {
        // This is a bare edit of the squares and the king's coordinates, undone after the search.
        // The undo writes 0 to the triangle square, so that square has to be empty beforehand.
        b.m_aSquares[triangle] = WK;
        b.m_aSquares[SquareOf(kingFile, kingRank)] = 0;
        b.m_nWhiteKingFile = int8_t(FileOf(triangle));
        b.m_nWhiteKingRank = int8_t(RankOf(triangle));
    }
    // If the king's step uncovers an attack on the black king, with White still to move, the
    // search is skipped and the record stays without a pattern.
    if (!(triangle != kNoSquare && b.IsSquareAttackedByWhite(b.m_nBlackKingFile, b.m_nBlackKingRank)))
        b.FindSeaSnakePendulum(out, 9, w.m_keyWhite, w.m_frozen, w.m_guards, w.m_mateSquares, w.m_loose,
                               w.m_pawnChain, w.m_pawnMates, w.m_nLevel, 0);
    if (triangle != kNoSquare) {
        b.m_aSquares[triangle] = 0;
        b.m_aSquares[SquareOf(kingFile, kingRank)] = WK;
        b.m_nWhiteKingFile = kingFile;
        b.m_nWhiteKingRank = kingRank;
    }
    // The piece code is read after the king is back, from the real position. The pendulum is
    // dropped if its other square holds a white piece, or if Black would be stalemated without the
    // swinging piece.
    if (out.m_nPendulumSquare2 < 64) {
        out.m_nPendulumPieceCode = b.m_aSquares[out.m_nPendulumSquare2];
        if ((out.m_nPendulumSquare1 < 64 && IsWhitePiece(b.m_aSquares[out.m_nPendulumSquare1])) ||
            b.IsBlackStalematedWithoutPiece(out.m_nPendulumSquare2))
            out.m_nPendulumSquare2 = out.m_nPendulumSquare1 = kNoSquare;
    }
    // Dropping a pendulum above resets its squares but not its code, so the guard and loose lists
    // are emptied only when no piece code was set at all.
    if (out.m_nPendulumPieceCode == kNoSquare) {
        w.m_guards.Clear();
        w.m_loose.Clear();
    }
}

// This is the part shared by AnalyseSeaSnakeLine, which goes on with the record and lists, and the
// safe-mode test, which needs just the answer. False means no pendulum, or a white piece that does
// not fit the pattern.
bool RunSeaSnakePendulumSteps(TChessboard& b, TSeaSnakeParameters& out, TSeaSnakeWork& w,
                              std::vector<TSeaSnakeRouteStep>& route) {
    route.clear();
    RunSeaSnakePendulumSearch(b, out, w);
    if (out.m_nPendulumSquare2 >= 64) return false;
    return b.CollectSeaSnakeTempoPieces(out, w.m_keyWhite, w.m_guards, w.m_pawns, w.m_loose, w.m_pieceMap, route,
                                        out);
}

// The reference returned is out itself, and whether a pattern was found is read from IsValid. The
// work goes from the pendulum search to the king's route, then to the context lists and the
// problem's caches, and last to the flags for the candidate generator.
TSeaSnakeParameters& TChessboard::AnalyseSeaSnakeLine(TSeaSnakeParameters& out, uint8_t* auxBlock,
                                                      std::vector<TSeaSnakeRouteStep>& route) {
    out = TSeaSnakeParameters::Fresh();
    if (!m_pContext || !IsSeaSnakeCandidatePosition() || m_nWhiteChecker != kNoSquare) return out;
    TSearchContext& c = *m_pContext;
    // When Black has no pawn move and at most one mobile officer is reported, the position must
    // qualify in another way: an immobile pinned rook with no flight for the black king, or a
    // black king caged by white pawns.
    if (!HasBlackPawnMove() && HasMobileBlackOfficer<2>() <= 1) {
        bool qualifies = false;
        if (trial_moves::CountBlackKingFlightsKingLifted(*this) == 0)
            for (int s = 0; s < 64 && !qualifies; ++s)
                qualifies = m_aSquares[s] == BR && IsBlackPieceImmobilisedByPin(int8_t(FileOf(s)), int8_t(RankOf(s)));
        if (!qualifies && !IsBlackKingCagedByWhitePawns()) return out;
    }

    TSeaSnakeWork work;
    if (!RunSeaSnakePendulumSteps(*this, out, work, route)) {
        // Resetting this one square is enough for IsValid to fail; the other fields may still hold
        // what the search left in them.
        out.m_nPendulumSquare2 = kNoSquare;
        return out;
    }
    TSquareList &keyWhite = work.m_keyWhite, &guards = work.m_guards, &pawns = work.m_pawns;
    TSquareList64& frozen = work.m_frozen;
    TSquareList &pawnChain = work.m_pawnChain, &pawnMates = work.m_pawnMates;
    const int8_t level = work.m_nLevel;
    TSeaSnakePieceMap& pieceMap = work.m_pieceMap;
    std::map<uint8_t, TSquareList> localMap;
    if (out.m_nBlackRookSquare == kNoSquare) {
        uint8_t block[kSeaSnakeAuxBlockSize];
        BuildSeaSnakeAuxBlock(block, out, keyWhite, 0, guards, pawns, localMap);
        if (auxBlock) std::memcpy(auxBlock, block, sizeof(block));
    } else {
        // With a tempo bishop the route is known already, and the king's approach square is its
        // last step but one. A route of fewer than two steps has none.
        out.m_nApproachSquare = route.size() >= 2 ? route[route.size() - 2].m_nSquare : kNoSquare;
    }
    // Building the block can still withdraw the pendulum. The return comes before the context
    // lists are replaced, so they keep their earlier contents, and the incomplete flag records the
    // case.
    if (out.m_nPendulumSquare2 >= 64) {
        c.m_bSeaSnakeIncomplete = 1;
        return out;
    }
    // The work lists end with this call, so what the later search needs is copied into the
    // context.
    c.m_aSeaSnakeIgnoredBlackPieces = frozen;
    c.m_aSeaSnakeExcludedAttackers = keyWhite;
    c.m_aSeaSnakeRootPawnSquares = pawnChain;
    c.m_aSeaSnakePawnMateSquares = pawnMates;
    c.m_nSeaSnakeLevel = level;
    // The march reads the pawns that can no longer act from the block.
    const uint8_t* block = auxBlock ? auxBlock : c.m_seaSnakeAuxBlock;
    c.m_aSeaSnakePawnSquares.Clear();
    // Byte 129 holds the count and the squares follow from byte 130. The limit of 8 matches the
    // block's size of 138, whose last index is 137. With a tempo bishop the list stays empty.
    if (out.m_nBlackRookSquare == kNoSquare)
        for (uint8_t i = 0; i < block[129] && i < 8; ++i) c.m_aSeaSnakePawnSquares.Insert(block[130 + i]);
    if (m_pProblem) {
        m_pProblem->m_seaSnakePieces = pieceMap;
        TChessProblem::CacheKingRegionAfterMove(
            m_pProblem->m_kingRegionCache, *this,
            reinterpret_cast<const int8_t*>(auxBlock ? auxBlock : c.m_seaSnakeAuxBlock), out.m_nPendulumSquare2,
            out.m_nPendulumSquare1, out.m_nApproachSquare, localMap);
    }
    ListBlackPawnsBesideBoxedBishops();

    const uint8_t present = PendulumPresentSquare(*this, out);
    if (present != kNoSquare) out.m_bProbeSurroundedKingMate = DoesWhiteMateWithoutPiece(present) == 1;
    out.m_bCheckRepliesOfCaptures = IsBlackKingCagedByWhitePawns();

    // For a bishop pendulum, the squares it can wander over are gathered step by step. The name of
    // the flag misleads: it is set for a region that was recorded and has more than three squares.
    // A region that grows too wide leaves both the flag and the count at 0.
    out.m_bWideBishopRegion = 0;
    if (out.m_nPendulumPieceCode == BB && !out.m_bProbeSurroundedKingMate) {
        TSquareList region{};
        uint8_t files = 0, ranks = 0;
        bool wide = false;
        auto join = [&](int s) {
            AddOnce(region, uint8_t(s));
            files |= uint8_t(1u << FileOf(s));
            ranks |= uint8_t(1u << RankOf(s));
            // Each set bit is one file or rank in use, and the region is wide from three of both.
            // Files 2, 3, 4 with ranks 4 and 5 is not wide; one more square on rank 6 makes it so.
            wide = attack_tables::CountSquares(files) > 2 && attack_tables::CountSquares(ranks) > 2;
        };
        join(out.m_nPendulumSquare2);
        if (out.m_nPendulumSquare1 < 64) join(out.m_nPendulumSquare1);
        // The list grows while it is walked, so squares joined during the loop are expanded in
        // turn until nothing new is found or the region is wide.
        for (int i = 0; i < region.m_nCount && !wide; ++i) {
            const int s = region.m_aSquares[i];
            for (int df = -1; df <= 1 && !wide; df += 2)
                for (int dr = -1; dr <= 1 && !wide; dr += 2) {
                    const int nf = FileOf(s) + df, nr = RankOf(s) + dr;
                    if (!IsOnBoard(nf, nr)) continue;
                    const int q = SquareOf(nf, nr);
                    if (region.Contains(uint8_t(q)) || IsBlackPiece(m_aSquares[q]) ||
                        CanWhitePawnCaptureOnSquare(int8_t(nf), int8_t(nr)))
                        continue;
                    // A square next to the turn-back square is left out if Black does not attack
                    // it with the pendulum lifted, since a king there could take an unprotected
                    // bishop.
                    if (out.m_nTurnBackSquare < 64 && KingDistance(q, out.m_nTurnBackSquare) <= 1 &&
                        !(present < 64 ? AttackedByBlackWithout(*this, q, present)
                                       : IsSquareAttackedByBlack(int8_t(nf), int8_t(nr))))
                        continue;
                    // The record has room for 23 squares, so a full region is treated as wide
                    // instead of being cut short.
                    if (region.m_nCount >= 23) {
                        wide = true;
                        break;
                    }
                    join(q);
                }
        }
        if (!wide) {
            std::memcpy(out.m_aRegion, region.m_aSquares, sizeof(out.m_aRegion));
            out.m_nRegionCount = region.m_nCount;
            out.m_bWideBishopRegion = region.m_nCount > 3;
        }
    }
    return out;
}

// The route record of the king's walk in the block's layout: square
// table, route, route length, then up to eight squares of the pawn list.
void TChessboard::BuildSeaSnakeAuxBlock(uint8_t* block, TSeaSnakeParameters& record, TSquareList& keyWhite,
                                        uint8_t unused, TSquareList& guards, TSquareList& pawns,
                                        std::map<uint8_t, TSquareList>& localMap) {
    // The block starts with neutral contents, which stay in place when no route can be built: 0xFE
    // in the 64 bytes of the square table and 0 in the rest.
    std::memset(block, 0xFE, 64);
    std::memset(block + 64, 0, kSeaSnakeAuxBlockSize - 64);
    TTrackedPieceRecord squares = record.AsTrackedPiece();
    TLockedSquareListMap steps;
    TSeaSnakeKingRouteRecord route;
    BuildSeaSnakeKingRouteRecord(route, squares, keyWhite, unused, pawns, guards, &steps);
    // The first square is read as a signed byte here, so kNoSquare (255) shows up as -1. On
    // failure the record is marked as having no pattern, and localMap is left alone.
    if (squares.m_nFirstSquare < 0 || squares.m_nKingTarget >= 64) {
        record.m_nPendulumSquare2 = kNoSquare;
        return;
    }
    // The route builder works on a copy of the record's bytes and may change the squares, so they
    // are written back one by one.
    record.m_nPendulumSquare2 = uint8_t(squares.m_nFirstSquare);
    record.m_nPendulumSquare1 = squares.m_nSecondSquare;
    record.m_nApproachSquare = squares.m_nKingTarget;
    std::memcpy(block, route.m_aSquareTable, 64);
    std::memcpy(block + 64, route.m_aRoute, 64);
    block[128] = route.m_nRouteLength;
    // The stored count is capped like the list, so a reader can trust it as the number of bytes
    // that follow: with 11 squares it is 8.
    block[129] = route.m_nListCount < 8 ? route.m_nListCount : 8;
    std::memcpy(block + 130, route.m_aListed, block[129]);
    localMap = steps.m_stepLists;
}

uint8_t TChessboard::FindBlackKingGuardSquare() {
    if (trial_moves::CountBlackKingFlightsKingLifted(*this) != 0) return kNoSquare;
    uint8_t allowed[64];
    for (int s = 0; s < 64; ++s)
        allowed[s] = !IsWhitePiece(m_aSquares[s]) && !IsBlackPiece(m_aSquares[s]) &&
                             !IsSquareAttackedByBlack(int8_t(FileOf(s)), int8_t(RankOf(s)))
                         ? 1
                         : 0;
    // The king's own square holds a white piece and was left out above, but the route has to start
    // there.
    allowed[WhiteKingSquare()] = 1;
    // The nearest square two steps from the black king that the king reaches.
    const uint8_t blackKing = BlackKingSquare();
    // The king's present square is excluded even at distance 2, so the answer is a square it still
    // has to walk to.
    return NearestReachable(*this, allowed, [&](int s) {
        return KingDistance(uint8_t(s), blackKing) == 2 && s != WhiteKingSquare();
    });
}

// The four lines are walked in turn, so the result is the first suitable square in direction
// order, not the nearest of all. Any piece ends a line, while a listed or attacked empty square is
// passed over and the walk goes on behind it.
uint8_t TChessboard::FindSafeRookLineSquare(uint8_t square, const TSquareList& list, const TSquareList&) {
    if (square >= 64) return kNoSquare;
    static constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& d : kSteps)
        for (int f = FileOf(square) + d[0], r = RankOf(square) + d[1]; IsOnBoard(f, r); f += d[0], r += d[1]) {
            const uint8_t s = SquareOf(f, r);
            if (m_aSquares[s] != 0) break;
            if (!list.Contains(s) && !IsSquareAttackedByWhite(int8_t(f), int8_t(r))) return s;
        }
    return kNoSquare;
}
