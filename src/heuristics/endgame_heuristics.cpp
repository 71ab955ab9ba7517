// The endgame stage of the start analysis: small material configurations
// whose special heuristics and parameters are known, and the position
// classes they give.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "board/piece_counts.h"
#include "problem/chess_problem.h"
#include "search/board_scans.h"
#include "search/search_context.h"

namespace {

// Turns material, king placement and pawn structure into a returned word of class bits and a set
// of SH_ bits in m_nSpecialHeuristics, with parameters stored in the search context.
// AnalyseEndgameHeuristics first takes the counts, then lets independent blocks add bits, then
// resolves conflicts between them, and for long problems tries the edge rule by probing. The order
// matters, because later blocks read, replace or clear what earlier ones set. The heuristic state
// word and the problem options are derived last, from the final set.
constexpr uint8_t kXRayOrPinned = 64 | 128;

bool IsCornerSquare(int s) { return (FileOf(s) == 0 || FileOf(s) == 7) && (RankOf(s) == 0 || RankOf(s) == 7); }

// side is 0 for White and 1 for Black, added to the index of the white count. The king is left
// out: a queen, a rook and two pawns give 9 + 5 + 2 = 16.
uint16_t Material(const uint8_t* c, int side) {
    return uint16_t(9 * c[PC_WQ + side] + 5 * c[PC_WR + side] + 3 * (c[PC_WB + side] + c[PC_WN + side]) +
                    c[PC_WP + side]);
}

// A black piece that White wins at once: no real defender, more attackers.
bool IsHangingBlackPiece(const TChessboard& b, int s) {
    uint8_t defenders[40], attackers[40];
    const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
    const uint8_t nd = b.ListBlackAttackersWithXRays(f, r, defenders);
    if (nd > 1) return false;
    if (nd == 1) {
        // The low six bits of a list entry are the defender's square; the two high bits are the
        // flags tested next.
        const uint8_t entry = defenders[0];
        // A single defender that is the king, or is flagged, does not save the piece by itself,
        // but it still counts in nd. White then needs two attackers, against one for an undefended
        // piece.
        const bool weak = (entry & kXRayOrPinned) || b.m_aSquares[entry & 63] == BK;
        if (!weak) return false;
    }
    return b.ListWhiteAttackersWithXRays(f, r, attackers) > nd;
}

// Lone black bishop walled in by its own pawns: every diagonal ends at the
// edge or at a black pawn, with a few to a dozen empty squares in all.
bool IsBishopSeparatedByOwnPawns(const TChessboard& b, int bishop) {
    int empty = 0;
    for (int df = -1; df <= 1; df += 2)
        for (int dr = -1; dr <= 1; dr += 2) {
            int f = FileOf(bishop) + df, r = RankOf(bishop) + dr;
            for (; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t code = b.m_aSquares[SquareOf(f, r)];
                if (!code) {
                    ++empty;
                    continue;
                }
                // Running off the board is accepted, but the first piece met on a diagonal must be
                // a black pawn; anything else means the bishop is not walled in.
                if (!IsBlackPawnKind(code)) return false;
                break;
            }
        }
    return empty >= 3 && empty <= 11;
}

} // namespace

// Tells whether few black men stand beside the black king, with a limit that depends on its place:
// none in a corner, at most one elsewhere on the edge, at most three further inside.
bool TChessboard::TestBlackKingNeighbours() const {
    const int king = BlackKingSquare();
    int men = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(king) + df, r = RankOf(king) + dr;
            if ((df || dr) && IsOnBoard(f, r) && (m_aSquares[SquareOf(f, r)] & BLACK)) ++men;
        }
    if (IsCornerSquare(king)) return men == 0;
    if (BlackKingEdgeDistance() == 0) return men < 2;
    return men < 4;
}

// Returns the class word, but most of its effect is on the board's heuristic bits and on the
// context. pCache is handed on to the probes, and bKeep800 only adds bit 0x800 to the result.
uint16_t TChessboard::AnalyseEndgameHeuristics(bool bFewMen, bool bKeep800, TProbeCache* pCache) {
    TSearchContext& ctx = *m_pContext;
    TChessProblem& problem = *m_pProblem;
    const uint8_t* c = m_aPieceCounts;

    if (bFewMen) m_shSearchFlags |= 0x2;

    // Quantities, a trapped white queen left out of White's force.
    uint8_t queenOut = 0;
    // A trapped queen is taken off White's officers, and if the call also sets queenOut, one black
    // officer is taken off as well. The names starting with e hold these reduced counts, while wq,
    // wOff and bOff stay raw, so the choice between them matters in the tests below.
    const bool trapped = c[PC_WQ] && IsWhiteQueenTrapped(&queenOut);
    const int adjust = trapped ? 1 : 0;
    const int adjustBlack = trapped && queenOut ? 1 : 0;
    const int wq = c[PC_WQ], wr = c[PC_WR], wb = c[PC_WB], wn = c[PC_WN], wp = c[PC_WP];
    const int bq = c[PC_BQ], br = c[PC_BR], bb = c[PC_BB], bn = c[PC_BN], bp = c[PC_BP];
    const int wOff = WhiteOfficers(*this), bOff = BlackOfficers(*this);
    const int ewq = wq - adjust;
    const int ewOff = wOff - adjust; // also EWOff
    const int men = 2 + wOff + bOff + wp + bp;
    const int eMen = men - adjust - adjustBlack; // also EMen
    const int ebOff = bOff - adjustBlack; // also EBOff
    // Both material sums use the raw counts: a trapped queen still adds nine to ewMat.
    const int ebMat = Material(c, 1); // also EBMat
    const int ewMat = Material(c, 0); // also EWMat
    const bool few = HasBlackKingFewOwnNeighbours(); // also EFew
    const int edgeDist = BlackKingEdgeDistance(); // also BKEdgeDist
    const bool onEdge = edgeDist == 0;
    const int bk = BlackKingSquare();
    const bool corner = IsCornerSquare(bk); // also BKCorner
    const int kingDist = KingDistance(WhiteKingSquare(), bk);
    const int plies = m_shPliesLeft;
    bool rookAlone = false; // also RookAlone

    // Bits are only added to word from here on, so the blocks that add them do not depend on each
    // other through it.
    uint16_t word = 0x2;
    if (IsWhiteForceLight()) word |= 0x100;
    if (bOff + bp == 0) word |= 0x400;
    if (few) word |= 0x8;

    if (!ctx.m_bKeepWatchedList) {
        TSquareList blocked;
        // The watched list has eight slots; more would be written past it.
        const uint8_t n = std::min<uint8_t>(FindBlockedBlackFigures(blocked, 0), 8);
        for (uint8_t i = 0; i < n; ++i) ctx.m_aWatchedFigureSquares[i] = blocked.m_aSquares[i];
        ctx.m_nWatchedFigureCount = n;
    }

    // Everything in this block, bits of word included, is skipped when the piece-square table is
    // not valid.
    if (m_bPieceSquaresValid) {
        // No black officer and the king away from the centre.
        if (bOff == 0) {
            // Central means c3 to f6, file and rank indices 2 to 5. Against a bare or pawns-only
            // king outside it, White needs a free queen, or a rook without a bishop.
            const bool central = m_nBlackKingFile >= 2 && m_nBlackKingFile <= 5 && m_nBlackKingRank >= 2 &&
                                 m_nBlackKingRank <= 5;
            if (!central && (ewq > 0 || (wr > 0 && wb == 0))) word |= 0x4;
        }
        // One black officer against a rook.
        if (bOff == 1) {
            if (wr == 1 && wp == 0) {
                // ewOff leaves out a trapped queen, so a rook beside such a queen also counts as
                // alone. rookAlone is used again when the conflicts are resolved.
                if (ewOff == 1) {
                    rookAlone = true;
                    if (bn == 1) {
                        if (HasFlightSquareFrom(m_nBlackKingFile, m_nBlackKingRank)) {
                            m_nSpecialHeuristics |= SH_CAPTUREKNIGHT;
                            ctx.m_bCaptureKnightOnly = 0;
                            ctx.m_nEdgeRelaxCaptureCount = 1;
                            ctx.m_shEdgeRelaxDeferMoves = 3;
                        }
                    } else {
                        ctx.m_nEdgeRelaxCaptureCount = 1;
                        ctx.m_shEdgeRelaxDeferMoves = 1;
                    }
                } else if (ewOff == 2 && wb + wn == 1 && bn == 1) {
                    m_nSpecialHeuristics |= SH_CAPTUREKNIGHT;
                    ctx.m_bCaptureKnightOnly = 0;
                    if (onEdge && HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE))
                        m_nSpecialHeuristics = (m_nSpecialHeuristics & ~uint32_t(SH_KEEPKINGONTHEEDGE)) |
                                               SH_KEEPKINGWITHINEXTEDGE;
                    ctx.m_nEdgeRelaxCaptureCount = 1;
                    ctx.m_shEdgeRelaxDeferMoves = 2;
                }
            }
            if (br == 1 && ewOff == 1 && ewq == 1) {
                ctx.m_nEdgeRelaxCaptureCount = 1;
                ctx.m_shEdgeRelaxDeferMoves = 0;
            }
        }
        // King on the edge with room to run.
        if (onEdge && bOff <= 1 && trial_moves::CountBlackKingFlightsKingLifted(*this) > 1) word |= 0x4;
        // Two white minor pieces.
        if (ewOff == 2 && wb + wn == 2) {
            // White's pawns are set against Black's officers, a loose one weighing for White: one
            // pawn, two officers and a result of 1 for the loose one give 1 - 2 + 1 = 0, which
            // still passes.
            if (wp - bOff + HasLooseBlackOfficer(0) <= 0 && TestBlackKingNeighbours() && !few) word |= 0x4;
            bool dontLose = false;
            if (wn == 2) {
                int hanging = 0;
                // The scan stops at the first hanging piece, so hanging is at most 1. With two
                // knights, a single black officer that hangs gives 1 - 1 = 0 and the rule is not
                // set; two officers leave 1 and it is.
                for (int s = 0; s < 64 && hanging == 0; ++s) {
                    const uint8_t code = m_aSquares[s];
                    if (!(code & BLACK) || (code & 0x1F) == PK_KING || (code & 0x1F) == PK_PAWN) continue;
                    if (IsHangingBlackPiece(*this, s)) ++hanging;
                }
                dontLose = bOff - hanging > 0;
            }
            if (wb > 0) dontLose = true;
            if (dontLose) {
                m_nSpecialHeuristics |= SH_DONTLOSEANYFIGURES;
                if (trapped) ctx.m_nDontLoseFiguresAllowance = 1;
            }
        }
        // Rook and two bishops against more material far from the king.
        if (ewOff == 3 && wr == 1 && wb == 2 && wp == 0 && ewMat + 2 < ebMat && !few && kingDist > 4 &&
            CountBlackPiecesNearBlackKing() == 0)
            m_nSpecialHeuristics |= SH_DONTLOSEANYFIGURES;
        // A lone black bishop shut off by its own pawns.
        if (bq == 0 && br == 0 && bb == 1 && bn == 0) {
            // The mask in the search keeps the black bit and the five kind bits but drops 0x20, so
            // a bishop carrying that mark is still found.
            int bishop = -1;
            for (int s = 0; s < 64 && bishop < 0; ++s)
                if ((m_aSquares[s] & 0x9F) == BB) bishop = s;
            if (bishop >= 0 && IsBishopSeparatedByOwnPawns(*this, bishop)) {
                uint8_t path[64] = {};
                // The first 64 bytes are copied as a square list and byte 64 is its count, hence
                // the size of 65.
                uint8_t visited[65] = {};
                TSquareList walls{};
                if (BuildSeparatedBishopRestriction(int8_t(FileOf(bishop)), int8_t(RankOf(bishop)), path, 0, walls,
                                                    visited)) {
                    m_nSpecialHeuristics |= SH_ONECOLORPLAYPOSSIBLE;
                    // Only the mode bits are replaced; the other bits of the restriction are kept.
                    // Nothing is stored unless the restriction could be built.
                    m_nMoveRestriction = uint8_t((m_nMoveRestriction & ~MR_MODE) | 3);
                    ctx.m_aBishopCageWalls = walls;
                    TSquareList64& area = ctx.m_aBishopCageSquares;
                    area.m_nCount = visited[64];
                    std::memcpy(area.m_aSquares, visited, 64);
                }
            }
        }
    }

    // Opposite bishops.
    if (bq == 0 && br == 0 && bb == 1 && !HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE) && wb == 1) {
        int white = -1, black = -1;
        for (int s = 0; s < 64; ++s) {
            if ((m_aSquares[s] & 0x5F) == WB) white = s;
            if ((m_aSquares[s] & 0x9F) == BB) black = s;
        }
        if (white >= 0 && black >= 0 && SquareColour(white) != SquareColour(black)) {
            // The class bit needs just the bishops on opposite colours with no black queen or
            // rook. The one-colour heuristic also requires that White has no free queen or rook
            // and Black no knight.
            word |= 0x10;
            if (ewq == 0 && wr == 0 && bn == 0) m_nSpecialHeuristics |= SH_ONECOLORPLAYPOSSIBLE;
        }
    }

    // A free black queen facing a white queen and more.
    if (CountBlockedBlackQueens() < bq && ewq >= 1 && ewOff > 1 && wp + bp > 0)
        m_nSpecialHeuristics |= SH_DONTLETBLACKQUEENCHECKTWICE;

    // A lone queen must be kept.
    if (bFewMen && ewq == 1 && wr == 0) {
        const uint8_t lastPawn = FindLastWhitePawnSquare();
        // A pawn whose square is returned on the sixth rank or higher (index above 4) blocks the
        // rule.
        if (wp == 0 || (lastPawn < 64 && RankOf(lastPawn) <= 4)) {
            bool add = false;
            // Off the edge, or with the queen as the only officer, the rule is added at once. On
            // the edge with one helper it depends on the tests below, and with more helpers it is
            // not added here.
            if (!onEdge || ewOff == 1) {
                add = true;
            } else if (ewOff == 2) {
                // k is the number of white moves in the remaining plies, capped at 7. With 5 plies
                // k is 3, so pawns from rank index 4 upward count, since index 4 is three steps
                // from promotion.
                const int k = std::min((plies + 1) / 2, 7);
                bool pawnNearPromotion = false;
                for (int s = 0; s < 64; ++s)
                    if (m_aSquares[s] == WP && RankOf(s) >= 7 - k && RankOf(s) <= 6) pawnNearPromotion = true;
                bool blackPawnOnKingFile = false;
                for (int r = 1; r <= 6; ++r)
                    if (IsBlackPawnKind(m_aSquares[SquareOf(m_nBlackKingFile, r)]))
                        blackPawnOnKingFile = true;
                // A knight, a black king on its lower four ranks and a black pawn on the king's
                // file together also keep the rule off.
                const bool allHold = wn > 0 && m_nBlackKingRank <= 3 && bp > 0 && blackPawnOnKingFile;
                add = !pawnNearPromotion && !allHold;
            }
            if (add) m_nSpecialHeuristics |= SH_SAVEQUEEN_ROOK;
        }
    }

    // Promoted black figures.
    if (plies >= 11 && CanLeadingBlackPawnPromoteInTime()) {
        // With a free queen or several officers the rule needs some real force, measured by raw
        // counts: a queen, a rook, more than two minor pieces or a pawn.
        if (ewOff > 1 || ewq != 0) {
            if (wq > 0 || wr > 0 || wb + wn > 2 || wp > 0) m_nSpecialHeuristics |= SH_DONTLETPROMOTEDQUEENMOVE;
        } else if (ewOff != 0 || bq + br > 0) {
            m_nSpecialHeuristics |= SH_DONTLETPROMOTEDFIGUREMOVE;
        } else {
            // Reached when White has no officer left, a trapped queen aside, and Black has neither
            // queen nor rook.
            m_nSpecialHeuristics |= SH_DONTLETPROMOTEDQUEENMOVE;
        }
    }

    // Watched figures already known.
    if (ewq + wr <= 1 && (ctx.m_nWatchedFigureCount > 0 || ctx.m_nExtraWatchedFigureCount > 0))
        ActivateDontLetFigureUnblock();

    // The kings near each other.
    const int whiteMenBesideKing = wOff + wp;
    // whiteMenBesideKing counts all white men other than the king, wherever they stand.
    if (bFewMen && ((ewq == 0 && wr == 0) || whiteMenBesideKing == 1)) {
        bool skip = false;
        if (ewOff != 0) {
            uint8_t flag = 0;
            // The call must stay first, since it may fill flag for the tests after it. With a
            // nonzero flag the pawn counts only if Black has no officer left and White has three
            // officers, or two with the king at most one step from the edge.
            if (HasPromotableWhitePawn(&flag) &&
                (flag == 0 || (ewOff >= 2 && ebOff == 0 && (ewOff != 2 || edgeDist <= 1))))
                skip = true;
        }
        if (!skip) {
            // The probe stands last so that it runs only when the plain conditions hold.
            const bool edgeHolds = onEdge && ewOff >= 3 && ebOff == 0 &&
                                   CountBlackPiecesNearBlackKing() > 0 &&
                                   ProbeKeepKingOnTheEdge(0, 0, 0, pCache);
            if (!edgeHolds) m_nSpecialHeuristics |= SH_AREKINGSNEAR;
        }
    }

    // Edge rules.
    if (onEdge) {
        m_nSpecialHeuristics |= SH_KEEPKINGONTHEEDGE;
        if (corner) {
            ctx.m_bStrictKingOnEdge = 1;
            // Raw counts are used, so White has exactly two bishops and nothing else besides the
            // king.
            if (wb == 2 && wq + wr + wn + wp == 0 && m_bPieceSquaresValid) {
                for (int i = WPS_BISHOP1; i <= WPS_BISHOP2; ++i) {
                    const uint8_t s = m_aWhitePieceSquares[i];
                    // The king is in a corner here, so a bishop that shares a diagonal with it and
                    // stands on a long diagonal is on the king's own long diagonal.
                    if (s < 64 && IsOnLongDiagonal(uint8_t(s)) && AreOnDiagonal(s, bk)) {
                        m_nSpecialHeuristics |= SH_DONTLEAVEMAINDIAGONAL;
                        ctx.m_nMainDiagonalPieceSquare = kNoSquare;
                        break;
                    }
                }
            }
        } else if (ewOff == 0 && wr == 0) {
            ctx.m_bStrictKingOnEdge = 0;
        }
    } else if (edgeDist >= 2) {
        bool pawnPromotes = false;
        for (int s = 0; s < 64 && !pawnPromotes; ++s)
            if (m_aSquares[s] == WP && CanWhitePawnPromoteInTime(uint8_t(s))) pawnPromotes = true;
        const int minors = wb + wn;
        // Light means no queen and either up to three minor pieces, or one rook with up to two.
        const bool lightForce = (wq == 0 && wr == 0 && minors <= 3) || (wq == 0 && wr == 1 && minors <= 2);
        if (!pawnPromotes && lightForce) {
            int blackPawnsInBox = 0, whitePawnsNear = 0;
            int low = m_nBlackKingRank - 2;
            // For a king on rank index 4 the window would start at 2; moving it to 1 takes in
            // pawns still on their starting rank.
            if (low == 2) low = 1;
            for (int s = 0; s < 64; ++s) {
                const int df = std::abs(FileOf(s) - m_nBlackKingFile), r = RankOf(s);
                if (IsBlackPawnKind(m_aSquares[s]) && df <= 1 &&
                    std::abs(r - m_nBlackKingRank) <= 1)
                    ++blackPawnsInBox;
                if (m_aSquares[s] == WP && df <= 2 && r >= low && r <= m_nBlackKingRank + 2) ++whitePawnsNear;
            }
            if (blackPawnsInBox <= 1 && whitePawnsNear <= 2) {
                // The division rounds down: a king two steps from the edge needs at least 6 plies,
                // one three steps away at least 9.
                if (wr > 0 && edgeDist <= plies / 3 && ebOff == 0 && !HasBlackPawnMove())
                    m_nSpecialHeuristics |= SH_SAVEQUEEN_ROOK;
                else if (!few)
                    m_nSpecialHeuristics |= SH_DONTLOSEANYFIGURES;
                if (kingDist == 2 && !few) {
                    // The black pawns beside the white king must be guarded.
                    const uint8_t wk = WhiteKingSquare();
                    const uint8_t kingCode = m_aSquares[wk];
                    // The white king is lifted so that it does not block black lines to the pawns
                    // beside it. It must be put back below, which is why the loops end through
                    // guarded and not by a return.
                    m_aSquares[wk] = 0;
                    // With no black pawn beside the white king this stays true, so the rule is
                    // added then as well.
                    bool guarded = true;
                    for (int df = -1; df <= 1 && guarded; ++df)
                        for (int dr = -1; dr <= 1 && guarded; ++dr) {
                            const int f = FileOf(wk) + df, r = RankOf(wk) + dr;
                            if ((df || dr) && IsOnBoard(f, r) &&
                                IsBlackPawnKind(m_aSquares[SquareOf(f, r)]) &&
                                !IsSquareAttackedByBlack(int8_t(f), int8_t(r)))
                                guarded = false;
                        }
                    m_aSquares[wk] = kingCode;
                    if (guarded) m_nSpecialHeuristics |= SH_DONTRECEDEBLACKKING;
                }
                if (bp > 0) m_nSpecialHeuristics |= SH_DONTLETPROMOTEDQUEENMOVE;
            }
        }
    }

    // Two connected passed black pawns.
    if (ewq == 0 && wr == 0 && CanLeadingBlackPawnPromoteInTime()) {
        int lowestBlack[8], whitePawnFiles[8] = {};
        // 8 stands for a file without a black pawn; real values are 1 to 6.
        std::fill(lowestBlack, lowestBlack + 8, 8);
        for (int s = 0; s < 64; ++s) {
            const int r = RankOf(s);
            if (IsBlackPawnKind(m_aSquares[s]) && r >= 1 && r <= 6)
                lowestBlack[FileOf(s)] = std::min(lowestBlack[FileOf(s)], r);
            if (m_aSquares[s] == WP) whitePawnFiles[FileOf(s)] = 1;
        }
        // Looks for any white man, the king included, from the first rank up to the lowest black
        // pawn of the file. It must be called only for a file that has one, or the walk would
        // leave the board at rank 8.
        auto whiteManBelow = [&](int f) {
            for (int r = 0; r <= lowestBlack[f]; ++r)
                if (m_aSquares[SquareOf(f, r)] & WHITE) return true;
            return false;
        };
        for (int f = 0; f <= 6; ++f) {
            if (lowestBlack[f] > 6 || lowestBlack[f + 1] > 6) continue;
            bool whitePawnNear = false;
            // The files of the pair and one on either side must be free of white pawns: for f = 3
            // these are files 2 to 5, clipped at the board's edges.
            for (int g = std::max(0, f - 1); g <= std::min(7, f + 2); ++g)
                if (whitePawnFiles[g]) whitePawnNear = true;
            if (whitePawnNear || whiteManBelow(f) || whiteManBelow(f + 1)) continue;
            word |= 0x40;
            // The first pair from the left wins, and its left file is stored. The ranks of the two
            // pawns are not compared.
            ctx.m_nPassedPawnsFile = uint8_t(f);
            break;
        }
    }

    // A king in the middle with few flights.
    if (!onEdge) {
        const uint8_t flights = trial_moves::CountBlackKingFlightsKingLifted(*this);
        // Three flights are accepted only when at least four guards are listed and Black has no
        // officer.
        if (flights <= 2 || (flights == 3 && ListWhiteGuardsOfBlackKingZone(nullptr) >= 4 && bOff == 0)) {
            if (ewOff >= 3) {
                // Three officers are enough by themselves. With two, eMen > 4 asks for at least
                // one man beyond the two kings and those officers.
                m_nSpecialHeuristics |= SH_ASSERTBLACKKINGSURROUNDED;
            } else if (ewOff == 2 && kingDist <= 2 && eMen > 4) {
                const bool twoKnights = wn == 2;
                // Two knights need more: a white pawn in the king's zone, a promotion White can
                // force, or a king without flights while White has a pawn.
                if (!twoKnights || CountWhitePawnsInBlackKingZone() != 0) {
                    m_nSpecialHeuristics |= SH_ASSERTBLACKKINGSURROUNDED;
                } else if (CanWhiteForcePromotion() || (flights == 0 && wp > 0)) {
                    m_nSpecialHeuristics |= SH_ASSERTBLACKKINGSURROUNDED;
                }
            }
        }
    }

    // Small endings with the king on the edge.
    if (onEdge) {
        const uint8_t* start = problem.m_startMaterial;
        // At most one queen or rook may be left on the board in all, not counting a trapped white
        // queen.
        const bool smallEnding = start[6] <= 10 && ewq + wr + bq + br < 2 && (wOff > 0 || bOff == 0);
        if (smallEnding || (start[7] == 2 && (wb > 0 || wp > 0))) ctx.m_bEndgameOnEdge = 1;
    }

    // Conflicts and parameters.
    uint32_t& set = m_nSpecialHeuristics;
    // set refers to m_nSpecialHeuristics itself, so each step sees the result of the one before.
    // If the surrounded rule is cleared further down, the rule dropped here does not come back.
    if (set & SH_ASSERTBLACKKINGSURROUNDED) set &= ~uint32_t(SH_DONTRECEDEBLACKKING);
    // The edge block has set the edge rule for any king on the edge, even where the capture-knight
    // case had already replaced it, so the swap is made here. It needs Black to have no pawn.
    if ((rookAlone || (set & SH_CAPTUREKNIGHT)) && bp == 0 && (set & SH_KEEPKINGONTHEEDGE))
        set = (set & ~uint32_t(SH_KEEPKINGONTHEEDGE)) | SH_KEEPKINGWITHINEXTEDGE;
    if (wp + bp == 0 && ewOff <= 2 && ewq == 0) {
        set &= ~uint32_t(SH_ASSERTBLACKKINGSURROUNDED);
        set |= SH_AREKINGSNEAR;
    }
    if ((set & SH_DONTLOSEANYFIGURES) && wr > 0 && bp + bOff <= 1)
        set = (set & ~uint32_t(SH_DONTLOSEANYFIGURES)) | SH_SAVEQUEEN_ROOK;
    // A king one step from the edge got nothing from the edge blocks above; it gets the next-edge
    // rule unless one of the three listed rules is already active.
    if (bFewMen && edgeDist == 1 &&
        !(set & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED)) &&
        (wq > 0 || wr > 0 || wn >= 2))
        set |= SH_KEEPKINGWITHINEXTEDGE;
    if (bFewMen && (set & SH_DONTLETPROMOTEDQUEENMOVE) && TestPromotedQueenMaterialCase())
        ctx.m_bPromotedQueenEndgame = 1;

    // King and two knights: the black figures are watched instead.
    if (wn == 2 && wq + wr + wb + wp == 0) {
        // This also removes a next-edge rule that the steps just above have added.
        set &= ~uint32_t(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE);
        bool emptied = false;
        for (int s = 0; s < 64 && ctx.m_nWatchedFigureCount < 8; ++s) {
            const uint8_t kind = m_aSquares[s] & 0x1F;
            if (!(m_aSquares[s] & BLACK) || kind == PK_KING || kind == PK_PAWN) continue;
            // If the unblock rule is already active, its list is kept and only officers not yet on
            // it are appended.
            if (set & SH_DONTLETFIGUREUNBLOCK) {
                bool listed = false;
                for (uint8_t i = 0; i < ctx.m_nWatchedFigureCount; ++i)
                    if (ctx.m_aWatchedFigureSquares[i] == s) listed = true;
                if (listed) continue;
            } else if (!emptied) {
                // The first officer met while the rule is inactive discards the old list. Adding
                // it switches the rule on, so later squares go through the listed test instead.
                ctx.m_nWatchedFigureCount = 0;
                emptied = true;
            }
            const uint8_t i = ctx.m_nWatchedFigureCount++;
            // The three arrays share the index i and must be written together to stay in step.
            m_aWatchedFigures[i] = uint8_t(s);
            ctx.m_aWatchedFigureSquares[i] = uint8_t(s);
            ctx.m_aWatchedFigureRootSquares[i] = uint8_t(s);
            ctx.m_bFigureBlockadeMark = 1;
            if (!(set & SH_DONTLETFIGUREUNBLOCK)) {
                set |= SH_DONTLETFIGUREUNBLOCK;
                ctx.m_bWatchedPawnAtRoot = 0;
                ctx.m_bWatchedListSetAtRoot = m_shPliesLeft == m_shPliesAtRoot ? 1 : 0;
                ctx.m_shWatchedListPlies = m_shPliesLeft;
            }
        }
    }

    // Long problems: the edge rule must survive a short trial.
    if (m_shPliesAtRoot > 23 && (set & SH_KEEPKINGONTHEEDGE)) {
        const uint8_t savedSafeMode = problem.m_bSafeMode.load(std::memory_order_relaxed);
        // Runs one trial with the given set and restores safe mode, both context bytes and the
        // state word afterwards. What it restores are the values at the time of the call, so a
        // byte changed by the caller beforehand is kept.
        auto probe = [&](uint32_t probed, bool forceSafeMode) {
            const uint8_t strict = ctx.m_bStrictKingOnEdge, exceptions = ctx.m_bDontLetKingMoveExceptions;
            const uint32_t stateWord = m_nHeuristicStateWord;
            if (forceSafeMode) problem.m_bSafeMode.store(1, std::memory_order_relaxed);
            // Computed after safe mode and the context bytes are in place, so that the trial runs
            // with a word taken from the current state.
            m_nHeuristicStateWord = ComputeHeuristicStateWord();
            const bool ok = ProbeHeuristicSet(probed, pCache, 0);
            problem.m_bSafeMode.store(savedSafeMode, std::memory_order_relaxed);
            ctx.m_bStrictKingOnEdge = strict;
            ctx.m_bDontLetKingMoveExceptions = exceptions;
            m_nHeuristicStateWord = stateWord;
            return ok;
        };
        const uint32_t edgeSet = SH_KEEPKINGONTHEEDGE | (set & SH_DONTLETPROMOTEDQUEENMOVE);
        bool held = probe(edgeSet, true);
        // The second trial allows the exceptions. If it succeeds the byte stays 1 for the search;
        // if it fails it returns to 0.
        if (!held && ctx.m_bDontLetKingMoveExceptions == 0) {
            ctx.m_bDontLetKingMoveExceptions = 1;
            held = probe(edgeSet, true);
            if (!held) ctx.m_bDontLetKingMoveExceptions = 0;
        }
        if (!held) {
            ctx.m_bEdgeProbesFailed = 1;
            if (ctx.m_bStrictKingOnEdge == 1) {
                // The loose byte is set before its trial, not by it, so it
                // stays when the trial fails (the edge rule goes next).
                ctx.m_bStrictKingOnEdge = 0;
                // The last attempt tests the edge rule alone, without the promoted-queen rule that
                // edgeSet may contain.
                held = probe(SH_KEEPKINGONTHEEDGE, true);
            }
        }
        if (!held) {
            // When no trial held, the edge rule goes, and the next-edge rule is tried with safe
            // mode left as it was. A failure here does not clear a next-edge bit set earlier.
            set &= ~uint32_t(SH_KEEPKINGONTHEEDGE);
            if (probe(SH_KEEPKINGWITHINEXTEDGE, false)) set |= SH_KEEPKINGWITHINEXTEDGE;
        }
    }

    // The promoted-queen rule is not needed against a strong queen side.
    if ((set & (SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED)) && (set & SH_DONTLETPROMOTEDQUEENMOVE) &&
        wq > 0 && ewMat >= (3 * ebMat) / 2)
        set &= ~uint32_t(SH_DONTLETPROMOTEDQUEENMOVE);
    // When both promotion rules are set, the one for figures stays.
    if ((set & SH_DONTLETPROMOTEDQUEENMOVE) && (set & SH_DONTLETPROMOTEDFIGUREMOVE))
        set &= ~uint32_t(SH_DONTLETPROMOTEDQUEENMOVE);

    // Both final calls need the finished set: the probes above restored the older word, and any
    // change to set after this line would not be in the new one.
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    problem.ApplySpecialHeuristicOptions(*this);
    return bKeep800 ? uint16_t(word | 0x800) : word;
}
