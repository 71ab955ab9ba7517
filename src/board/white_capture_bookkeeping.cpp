// What White's captures and promotions change beyond the pieces: the mating
// material, the capture log, the precalculated-data flag and the special
// heuristics whose premise the capture or promotion has overtaken.
#include "board/chessboard.h"
#include "board/piece_scans.h"
#include "precalc/global_register.h"
#include "precalc/packed_buffer.h"
#include "search/search_context.h"

namespace {

// Brings a node's counts, flags and heuristics into line with a white capture or promotion.
// RecordWhiteCapture lowers the piece counts first, because ApplyWhiteCaptureHeuristics and the
// tests it calls judge the position by those counts. Both return false when the remaining material
// or king position rules out the mate. Captures and promotions share UpdatePrecalculatedDataFlag,
// which decides whether SF_PRECALCULATED_DATA is set. Wherever m_nSpecialHeuristics changes here,
// the heuristic state word is computed again, since it would otherwise describe the old rules.
constexpr uint32_t kKingEdgeRules = SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED;

// White's bishops (at least one) all stand on the colour opposite to the
// promotion square of the file, and all White's pawns stand on one rook file.
bool IsWrongBishopForFile(TChessboard& b, int file) {
    if (b.HasWhiteBishopsOnBothColours()) return false;
    const uint8_t bishop = FirstWhiteBishopSquare(b);
    if (bishop == kNoSquare) return false;
    // A bishop on c1 is dark and a8 is light, so pawns on the a file meet the condition; on the h
    // file they do not, as h8 is dark.
    return SquareColour(bishop) != SquareColour(SquareOf(file, 7)) && b.AreWhitePawnsOnOneRookFile();
}

inline int WhiteOfficers(const uint8_t* c) { return int8_t(c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN]); }
inline int BlackOfficers(const uint8_t* c) { return int8_t(c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN]); }

// Where the captured piece stood: behind the arrival square after en passant.
inline uint8_t CaptureSquare(const TChessMove& move) { return move.m_nScore == 1 ? move.m_nTo - 8 : move.m_nTo; }

inline void RefreshStateWord(TChessboard& b) { b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord(); }

} // namespace

// Gives false only for a bare black king facing no more than bishops of one colour. The count and
// the capture log are updated by then, but the bare-king and wrong-bishop flags are left as they
// were.
bool TChessboard::RecordWhiteCapture(const TChessMove& move, uint8_t captured, uint8_t movingKind) {
    uint8_t* const c = m_aPieceCounts;
    // A marked piece was never counted.
    const int index = CountIndexOfCode(captured);
    if (index >= 0) --c[index];

    // The number of losses is also the next free log slot: with one loss recorded, slot 1 is
    // written and the field becomes 2. It stops at 3, so later captures are not logged.
    const int losses = (m_nMoveRestriction & MR_BLACK_LOSSES) >> 4;
    if (losses < 3) {
        m_pContext->m_aCapturedPieces[losses] = captured;
        m_pContext->m_aCaptureSquares[losses] = CaptureSquare(move);
        m_nMoveRestriction = uint8_t((m_nMoveRestriction & ~MR_BLACK_LOSSES) | ((losses + 1) << 4));
    }

    // The promotion counter sits in the lowest bits, so subtracting 1 from the whole word lowers
    // it without touching other flags; the check for 1 or 2 prevents a borrow. The parent is asked
    // because the captured piece is no longer on this board.
    const int promotions = m_shStateFlags & STF_BLACK_PROMOTIONS;
    if ((captured & 0x1F) != PK_PAWN && (promotions == 1 || promotions == 2) &&
        m_pParent->HasPieceMovedAsBlackPawnSinceRoot(move.m_nTo))
        m_shStateFlags = uint16_t(m_shStateFlags - 1);

    if ((c[PC_BP] | c[PC_BQ] | c[PC_BR] | c[PC_BB] | c[PC_BN]) == 0) {
        // King and bishops of one colour, or a single bishop, cannot mate.
        if ((c[PC_WQ] | c[PC_WR] | c[PC_WP] | c[PC_WN]) == 0 && !HasWhiteBishopsOnBothColours()) return false;
        m_shSearchFlags |= SF_BARE_BLACK_KING;
    }

    const bool onlyBishopsAndPawns = (c[PC_WR] | c[PC_WN] | c[PC_WQ]) == 0;
    if (movingKind == PK_PAWN) {
        const int file = FileOf(move.m_nTo);
        const bool rookFile = file == 0 || file == 7;
        if (m_shStateFlags & STF_WRONG_BISHOP) {
            // A capture takes the pawn to a neighbouring file; landing off the a and h files, it
            // breaks the condition that all pawns share a rook file.
            if (!rookFile) m_shStateFlags &= uint16_t(~STF_WRONG_BISHOP);
        } else if (onlyBishopsAndPawns && rookFile && c[PC_WB] && IsWrongBishopForFile(*this, file)) {
            m_shStateFlags |= STF_WRONG_BISHOP;
        }
    } else if (onlyBishopsAndPawns && c[PC_WP] && c[PC_WB]) {
        const uint8_t pawn = FirstWhitePawnSquare(*this);
        if (pawn != kNoSquare && IsWrongBishopForFile(*this, FileOf(pawn))) m_shStateFlags |= STF_WRONG_BISHOP;
    }
    return true;
}

bool TChessboard::ApplyWhiteCaptureHeuristics(const TChessMove& move, uint8_t captured) {
    TSearchContext& ctx = *m_pContext;
    const uint8_t to = move.m_nTo;

    if (m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) {
        const uint8_t square = CaptureSquare(move);
        for (uint8_t& entry : m_aWatchedFigures)
            if (entry == square) {
                // The entry is emptied in place: closing the gap would shift the later figures
                // away from their recorded squares in the context.
                entry = kNoSquare;
                break;
            }
    }
    if ((m_nSpecialHeuristics & SH_KEYSQUARE) && ctx.m_nKeySquare < 64 && KingDistance(to, ctx.m_nKeySquare) == 1 &&
        IsBlackStraightSlider(captured)) {
        // A capture on the key square itself has distance 0 and leaves the rule on; only one on a
        // neighbouring square ends it.
        m_nSpecialHeuristics &= ~SH_KEYSQUARE;
        m_shStateFlags &= uint16_t(~STF_KEY_SQUARE);
        RefreshStateWord(*this);
    }

    UpdatePrecalculatedDataFlag(move);

    if (!PassesKnightsOnlyMateTest()) return false;

    const uint8_t* const c = m_aPieceCounts;
    if (!ctx.m_bAutoRelaxEdgeHeuristics || (captured & 0x1F) == PK_PAWN) return true;
    uint32_t rules = m_nSpecialHeuristics;
    if (!(rules & (SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED))) {
        // With neither stronger king rule active, taking a knight fulfils SH_CAPTUREKNIGHT, and
        // the next-edge rule goes with it.
        if ((rules & SH_CAPTUREKNIGHT) && (captured & 0x1F) == PK_KNIGHT) {
            m_nSpecialHeuristics = rules & ~(SH_KEEPKINGWITHINEXTEDGE | SH_CAPTUREKNIGHT);
            RefreshStateWord(*this);
        }
        return true;
    }
    if (m_shPliesLeft < 10) return true;
    if ((rules & SH_KEEPKINGONTHEEDGE) && ctx.m_bStrictKingOnEdge) return true;
    if ((c[PC_WQ] | c[PC_WR]) == 0) return true;
    const int blackOfficers = BlackOfficers(c);
    // The rules are loosened only if Black has no officer left, or a single bishop or knight
    // against a white queen.
    if (blackOfficers != 0 && !(blackOfficers == 1 && (c[PC_BB] | c[PC_BN]) && c[PC_WQ])) return true;
    if (ctx.m_nMobileBlackOfficersAtRoot == 0) return true;
    const bool open = !(rules & SH_ASSERTBLACKKINGSURROUNDED) &&
                      (c[PC_WQ] || (c[PC_BP] < 5 && CountBlackPawnsAroundBlackKing() < 3));
    const bool heavy = ctx.m_nRootBlackHeavyPieces != 0 &&
                       (WhiteOfficers(c) > 1 || (c[PC_WQ] && KingDistance(WhiteKingSquare(), BlackKingSquare()) <= 3));
    if (!open && !heavy) return true;
    if (IsWhiteHeavyPieceEnPrise(kNoSquare)) return true;
    // Squares 0 to 15 are White's first two ranks: a black pawn there is one step from promoting,
    // so the rules stay.
    for (int s = 0; s < 16; ++s)
        if (IsBlackPawnKind(m_aSquares[s])) return true;

    // One capture loosens one rule. If both are active, the surrounded rule goes first and the
    // edge rule stays until a later capture.
    if (rules & SH_ASSERTBLACKKINGSURROUNDED) {
        rules &= ~SH_ASSERTBLACKKINGSURROUNDED;
    } else {
        rules &= ~SH_KEEPKINGONTHEEDGE;
        rules |= SH_KEEPKINGWITHINEXTEDGE;
    }
    if (c[PC_WQ] + c[PC_WR] == 1) rules |= SH_SAVEQUEEN_ROOK;
    m_nSpecialHeuristics = rules;
    RefreshStateWord(*this);
    return true;
}

void TChessboard::ApplyWhitePromotionHeuristics(const TChessMove& move) {
    UpdatePrecalculatedDataFlag(move);

    const TSearchContext& ctx = *m_pContext;
    const uint8_t to = move.m_nTo;
    const uint32_t rules = m_nSpecialHeuristics;
    // All three king rules fall together, but only for a new queen that checks along a file or
    // rank and cannot be taken. The officer count includes her, so more than one means she has
    // support.
    if ((move.m_nPromotion & 0x1F) == PK_QUEEN && (rules & kKingEdgeRules) &&
        (!ctx.m_bStrictKingOnEdge || (rules & (SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED))) &&
        WhiteOfficers(m_aPieceCounts) > 1 && !ctx.m_bNoEdgeRelaxOnQueenPromotion && m_nBlackChecker == to &&
        (m_nBlackKingFile == FileOf(to) || m_nBlackKingRank == RankOf(to)) && IsWhiteCheckerSafe(to)) {
        m_nSpecialHeuristics = rules & ~kKingEdgeRules;
        RefreshStateWord(*this);
    }

    if ((m_shStateFlags & STF_WRONG_BISHOP) && !(m_aPieceCounts[PC_WB] == 1 && m_aPieceCounts[PC_WP] >= 1))
        m_shStateFlags &= uint16_t(~STF_WRONG_BISHOP);
}

void TChessboard::UpdatePrecalculatedDataFlag(const TChessMove& move) {
    const TSearchContext& ctx = *m_pContext;
    const uint8_t* const c = m_aPieceCounts;
    int pieces = 0;
    for (int i = 0; i < 10; ++i) pieces += c[i];
    // The parent's board is read because the mover already covers the arrival square here. An en
    // passant capture does not count, as that square was empty.
    const bool realCapture = !move.IsNull() && m_pParent && m_pParent->m_aSquares[move.m_nTo] != 0;
    const bool promotion = (move.m_nPromotion & 0x1F) != 0;
    const bool belowRoot = m_shPliesLeft != m_shPliesAtRoot;
    const bool deepening = ctx.m_nDeepeningNesting != 0 && ctx.m_shDeepeningCutMoves != 0;

    // The register is needed only to learn that data exists, so it is released at once and the
    // flag alone remains.
    auto set = [&](TGlobalRegister* r) {
        m_shSearchFlags |= SF_PRECALCULATED_DATA;
        g_globalRegisterSet.ReleaseRegister(r, false);
    };
    auto clear = [&] { m_shSearchFlags &= uint16_t(~SF_PRECALCULATED_DATA); };
    // A register that reads from disk is too slow near the leaves.
    auto takeForNode = [&]() -> bool {
        TGlobalRegister* r = GetGlobalRegisterForNode(&g_globalRegisterSet, this);
        if (!r) return false;
        auto* const packed = r->GetPackedBuffer();
        // A disk register is turned down at 12 plies and accepted at 13. Either way the question
        // is settled, so true is returned and the fallback is not tried.
        if ((r->UsesDiskAccess() || (packed && packed->IsOnDisk())) && m_shPliesLeft < 13) {
            g_globalRegisterSet.ReleaseRegister(r, false);
            clear();
        } else {
            set(r);
        }
        return true;
    };
    auto take = [&]() -> bool {
        TGlobalRegister* r = GetGlobalRegister(this);
        if (!r) return false;
        set(r);
        return true;
    };
    // The larger piece sets: 0 go to the fallback, 1 cleared, 2 looked up.
    auto screenLargeSet = [&]() -> int {
        if (!(m_nSpecialHeuristics & SH_SINGLEQUEENMATE)) {
            // A quiet move leaves the piece set as it was, so below the root only a capture or
            // promotion is worth a new lookup.
            if (belowRoot && !realCapture && !promotion) return 0;
            if (!IsBlackBlockedWithoutWhiteQueen(false) && !IsBlackBlockedWithoutWhiteQueen(true)) return 0;
        }
        if (belowRoot) {
            if (c[PC_WQ] == 0) return 1;
            if (realCapture && ctx.m_aSingleQueenFixedSquares.Contains(move.m_nTo) &&
                !ctx.m_aSingleQueenFreePawnSquares.Contains(move.m_nTo))
                return 1;
        }
        return 2;
    };

    // Deepening looks for a register at any depth, the normal search only from 11 plies. When no
    // register is found, both go on to the fallback.
    if (deepening) {
        if (g_nMaxMemRatioForPrecalculatedData != 0) {
            if (pieces == 0) return clear();
            if (pieces <= 5) {
                if (take()) return;
            } else {
                const int verdict = screenLargeSet();
                if (verdict == 1) return clear();
                if (verdict == 2 && take()) return;
            }
        }
    } else if (m_shPliesLeft >= 11 && g_nMaxMemRatioForPrecalculatedData != 0) {
        if (pieces == 0) return clear();
        if (pieces <= 5) {
            if (takeForNode()) return;
        } else {
            const int verdict = screenLargeSet();
            if (verdict == 1) return clear();
            if (verdict == 2 && takeForNode()) return;
        }
    }

    // Fallback: only a register already in memory and unpacked is worth it.
    if (m_shPliesLeft < 3 || (m_shPliesLeft < 5 && c[PC_WQ] == 0)) return clear();
    if (g_globalRegisterSet.IsHeldPlainInMemory(GetPositionTypeCode()))
        m_shSearchFlags |= SF_PRECALCULATED_DATA;
    else
        clear();
}

bool TChessboard::PassesKnightsOnlyMateTest() {
    // Knights alone mate only with the black king already caught.
    const uint8_t* const c = m_aPieceCounts;
    if (m_shPliesLeft >= 2 && (c[PC_WP] | c[PC_BP] | c[PC_WB] | c[PC_WR] | c[PC_WQ]) == 0 && c[PC_WN] <= 2 &&
        (c[PC_BB] | c[PC_BN]) == 0) {
        const bool inCheck = m_nBlackChecker != kNoSquare;
        const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
        if ((c[PC_BQ] | c[PC_BR]) == 0) {
            // Without a black queen or rook, two knights must already have the king on the edge,
            // in check and without a flight square.
            if (c[PC_WN] != 2 || BlackKingEdgeDistance() != 0 || !inCheck || HasFlightSquareFrom(int8_t(kf), int8_t(kr)))
                return false;
        } else {
            const bool corner = (kf == 0 || kf == 7) && (kr == 0 || kr == 7);
            int flight = -1; // evaluated once, when first needed
            auto hasFlight = [&] {
                if (flight < 0) flight = HasFlightSquareFrom(int8_t(kf), int8_t(kr)) ? 1 : 0;
                return flight == 1;
            };
            // A black rook can wall in its own king, so a cornered king without flight is enough
            // even before the check; with only a queen, the cornered king must be in check.
            const bool kept = c[PC_BR] ? corner && !hasFlight() : corner && inCheck;
            if (!kept && !(inCheck && !hasFlight() && IsWhiteCheckerSafe(m_nBlackChecker))) return false;
        }
    }
    return true;
}

// Accepts checker values as well as squares: 64 stands for two checkers and gives true, while
// higher values give false.
bool TChessboard::IsWhiteCheckerSafe(uint8_t square) {
    // Two checkers cannot both be taken; no checker at all is nothing to vouch for.
    if (square >= 64) return square == 64;
    const int8_t file = int8_t(FileOf(square)), rank = int8_t(RankOf(square));
    if (KingDistance(square, BlackKingSquare()) == 1 && !IsSquareAttackedByWhite(file, rank)) return false;
    uint8_t out[8];
    if (FindUnpinnedBlackAttackerExceptKing(file, rank, out)) return false;
    if (square == m_move.m_nTo && rank == 3 && m_move.m_nTo - m_move.m_nFrom == 16 && m_aSquares[square] == WP &&
        !(m_shPliesLeft & 1)) {
        for (int side = -1; side <= 1; side += 2) {
            const int f = file + side;
            if (f < 0 || f > 7 || !IsBlackPawnKind(m_aSquares[square + side])) continue;
            // After e2-e4 a black pawn on d4 or f4 could take on e3, which is square - 8. It
            // counts only if its own king stays covered.
            const TChessMove capture{uint8_t(square + side), uint8_t(square - 8), 0, 0};
            if (!DoesBlackMoveExposeOwnKing(capture)) return false;
        }
    }
    return true;
}
