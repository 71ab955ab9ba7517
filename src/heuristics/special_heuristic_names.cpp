/*
 * Translates the special heuristic bits of a position into readable text and a name back into its
 * bit. One table, indexed by bit number, serves both directions, so its order must match the bit
 * values. For a full listing the mask is split into single bits; each gets its name and a
 * parameter text drawn from the position, its problem or its search context, and the pieces are
 * joined with commas. The position is only read, and missing sources simply leave their part of
 * the text out.
 */
#include "heuristics/special_heuristic_names.h"

#include <algorithm>
#include <set>

#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "problem/worker_position.h"
#include "search/search_context.h"

namespace {

// Indexed by bit number; unnamed bits read "..." so that lists can skip them
// by their leading '.'.
constexpr const char* kNames[32] = {
    "SH_AREKINGSNEAR",
    "SH_SWEEPINGWHITEROOK",
    "SH_KEEPKINGONTHEEDGE",
    "SH_ONECOLORPLAYPOSSIBLE",
    "SH_ZUGZWANGTRIANGLES",
    "SH_DONTLEAVEMAINDIAGONAL",
    "SH_KEEPKINGWITHINEXTEDGE",
    "SH_DONTLETFIGUREUNBLOCK",
    "...",
    "SH_FINDFORCEDMATE",
    "SH_DONTRECEDEBLACKKING",
    "SH_DONTLETPROMOTEDQUEENMOVE",
    "SH_KEYLINE",
    "SH_KEYDIAGONAL",
    "SH_SAVEQUEEN/ROOK",
    "SH_DONTLOSEANYFIGURES",
    "SH_DONTLETBLACKQUEENCHECKTWICE",
    "SH_USEBLOCKBLACKPAWNSLEVEL",
    "SH_KEYSQUARE",
    "SH_ASSERTBLACKKINGSURROUNDED",
    "SH_SINGLEQUEENMATE",
    "SH_3MOVESTOMATE",
    "SH_KEYWHITEFIGURE",
    "SH_CAPTUREKNIGHT",
    "SH_SKIPWORSTWHITEMOVES",
    "SH_DONTLETPROMOTEDFIGUREMOVE",
    "SH_KEEPKINGNEARCORNER",
    "SH_SEASNAKE",
    "...",
    "...",
    "SH_REDUCTIONTOGLOBREGPOS",
    "SH_ZUGZWANG",
};

// Only the letters A to Z change; all other bytes, including those of UTF-8 sequences, are
// compared as they are.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

} // namespace

// Takes exactly one set bit. The first test also protects the loop, which would never end for
// zero. For 0x10 the bit is shifted four times, giving index 4 and "SH_ZUGZWANGTRIANGLES".
const char* GetSpecialHeuristicName(uint32_t bit) {
    if (bit == 0 || (bit & (bit - 1)) != 0) return "...";
    int index = 0;
    while (!(bit & 1u)) {
        bit >>= 1;
        ++index;
    }
    return kNames[index];
}

// The wide signed result keeps bit 31 positive, so -1 stays free for "not found": "sh_zugzwang"
// gives 2147483648. The whole name must match, so a name followed by parameters in brackets is not
// found.
int64_t FindSpecialHeuristicByName(std::string_view name) {
    for (int index = 0; index < 32; ++index)
        if (EqualsIgnoringCase(name, kNames[index])) return int64_t(1) << index;
    return -1;
}

// The low three bits are the file, the next three the rank: 28 has file 4 and rank 3 and becomes
// "E4". A null default is checked because a std::string must not be built from a null pointer.
std::string Square2String(uint8_t square, const char* defaultText) {
    if (square >= 64) return defaultText ? std::string(defaultText) : std::string();
    return std::string{char('A' + (square & 7)), char('1' + (square >> 3))};
}

namespace {

// A "," between items, none before the first.
void AppendItem(std::string& text, const std::string& item) {
    if (!text.empty()) text += ',';
    text += item;
}

// The edge-relaxation items of SH_KEEPKINGWITHINEXTEDGE; the inner-corner
// item only where that rule writes it itself.
void AppendEdgeRelaxItems(std::string& text, const TSearchContext& ctx, bool withInnerCorners) {
    // A capture count of 2 is written "C2" if pawns count too and "C2f" if they do not.
    if (ctx.m_nEdgeRelaxCaptureCount != 0)
        AppendItem(text, "C" + std::to_string(ctx.m_nEdgeRelaxCaptureCount) + (ctx.m_bEdgeRelaxCountPawns ? "" : "f"));
    if (ctx.m_bEdgeRelaxOnAdvancedPawn) AppendItem(text, "A");
    // The two numbers go in as one item: 3 deferred moves with check ply 5 read "D3,M5". Without
    // deferred moves the check ply is not shown either.
    if (ctx.m_shEdgeRelaxDeferMoves != 0)
        AppendItem(text, "D" + std::to_string(ctx.m_shEdgeRelaxDeferMoves) + ",M" +
                             std::to_string(ctx.m_shEdgeRelaxCheckPly));
    if (withInnerCorners && ctx.m_bEdgeIncludesInnerCorners) AppendItem(text, "incl.corner");
    if (ctx.m_bExtEdgeStrict) AppendItem(text, "strict");
}

// A square of 64 or more becomes empty text here.
std::string Sq(uint8_t square) { return Square2String(square, nullptr); }

} // namespace

// Expects a single bit, since the comparisons are for equality; a mask of several bits gives empty
// text. The order of the blocks matters: the first three rules do not need the context and are
// answered before the test that returns without one.
std::string GetSpecialHeuristicParameterText(uint32_t bit, const TChessboard* pPosition) {
    std::string text;
    if (!pPosition) return text;
    const TChessboard& position = *pPosition;
    const TChessProblem* problem = position.m_pProblem;
    if (bit == SH_ONECOLORPLAYPOSSIBLE) {
        switch (position.m_nMoveRestriction & MR_MODE) {
        case 1: text = "WhiteSquaresOnly"; break;
        case 2: text = "BlackSquaresOnly"; break;
        case 3: text = "SeparatedBlackBishop"; break;
        default: break;
        }
        return text;
    }
    if (bit == SH_KEYLINE) {
        // No file chosen (255) writes nothing: "A" plus it would be a stray
        // byte, no letter and no valid UTF-8, in every text that shows the set.
        // The file and the diagonal are the problem's (none outside one).
        if (problem && problem->m_nHeuristicParamByte < 8) text = char('A' + problem->m_nHeuristicParamByte);
        return text;
    }
    if (bit == SH_KEYDIAGONAL) {
        if (problem) {
            // The low byte holds the first end, the high byte the second: 0x3F00 gives "A1-H8".
            const uint16_t ends = problem->m_shKeyDiagonal;
            text = Sq(uint8_t(ends & 0xFF)) + "-" + Sq(uint8_t(ends >> 8));
        }
        return text;
    }
    // The parameters below live in the context: a position outside a search has none.
    if (!position.m_pContext) return text;
    const TSearchContext& ctx = *position.m_pContext;
    switch (bit) {
    case SH_KEEPKINGONTHEEDGE:
        // ShownSpecialHeuristic compares these words literally, so a change of spelling here must
        // be made there too. Any further item, as in "STRICT,incl.corner", prevents the renaming.
        if (ctx.m_bStrictKingOnEdge) text = ctx.m_bDontLetKingMoveExceptions ? "ALMOST_STRICT" : "STRICT";
        if (ctx.m_bEdgeIncludesInnerCorners) AppendItem(text, "incl.corner");
        // The corner item has just been written, so false is passed to avoid naming it twice.
        if ((ctx.m_bEdgeRelaxOnAdvancedPawn || ctx.m_nEdgeRelaxCaptureCount || ctx.m_shEdgeRelaxDeferMoves) &&
            !ctx.m_bEdgeRelaxExtEdgeOnly)
            AppendEdgeRelaxItems(text, ctx, false);
        break;
    case SH_KEEPKINGWITHINEXTEDGE: AppendEdgeRelaxItems(text, ctx, true); break;
    case SH_DONTLEAVEMAINDIAGONAL:
        if (ctx.m_nMainDiagonalPieceSquare != 255) text = Sq(ctx.m_nMainDiagonalPieceSquare);
        break;
    case SH_DONTLETFIGUREUNBLOCK: {
        const bool follow = ctx.m_bFollowWatchedFigures != 0;
        if (follow) text = "EFF";
        // The count is signed: a negative one lists nothing.
        const int count = std::clamp<int>(int8_t(ctx.m_nWatchedFigureCount), 0, 8);
        // At most eight squares are read, whatever the count says. With following switched on and
        // squares 12 and 28 the text is "EFF,E2,E4"; the comma before the first square is needed
        // only after "EFF".
        for (int i = 0; i < count; ++i) {
            if (i != 0 || follow) text += ',';
            text += Sq(ctx.m_aWatchedFigureSquares[i]);
        }
        break;
    }
    case SH_FINDFORCEDMATE: {
        // The kind is the index: 5 with the preliminary flag gives "#2-Preliminary". Kinds 0 and 1
        // have empty texts and kinds from 10 up write none, so a suffix may then stand alone.
        static constexpr const char* kKinds[10] = {"", "", "CheckOnly", "#1", "#1+", "#2", "#2+", "#3", "#4", "#5"};
        if (ctx.m_nFFMKind < 10) text = kKinds[ctx.m_nFFMKind];
        if (ctx.m_bFFMPreliminaryPass) text += "-Preliminary";
        if (ctx.m_bFFMCycleTwice) text += "-Custom";
        break;
    }
    case SH_DONTLETPROMOTEDQUEENMOVE:
    case SH_DONTLETPROMOTEDFIGUREMOVE:
        if (ctx.m_bPromotedFigureRules) text = "strict";
        break;
    case SH_DONTLOSEANYFIGURES:
        if (ctx.m_nDontLoseFiguresPawnMode == 1)
            text = "incl.pawns";
        else if (ctx.m_nDontLoseFiguresPawnMode >= 2)
            text = "incl.pawnsBeforePromo";
        break;
    case SH_KEYSQUARE: text = Sq(ctx.m_nKeySquare); break;
    case SH_ASSERTBLACKKINGSURROUNDED:
        if (ctx.m_bEdgeFlightsOnce) text = "strict";
        break;
    case SH_KEYWHITEFIGURE: text = Sq(ctx.m_nKeyWhiteFigureSquare); break;
    case SH_KEEPKINGNEARCORNER: {
        // The sign selects the unit: 3 gives "3S" and -2 gives "2M". Zero falls on the second side
        // and gives "0M".
        const int limit = ctx.m_nKingNearCornerLimit;
        text = limit > 0 ? std::to_string(limit) + "S" : std::to_string(-limit) + "M";
        break;
    }
    case SH_SEASNAKE:
        // Both squares are always written, the level only when it is above zero.
        text = Sq(ctx.m_seaSnakeParams.m_nApproachSquare) + "," + Sq(ctx.m_seaSnakeParams.m_nTurnBackSquare);
        if (ctx.m_nSeaSnakeLevel > 0) text += "," + std::to_string(ctx.m_nSeaSnakeLevel);
        break;
    default: break;
    }
    return text;
}

// The renaming works on the finished text, so it applies only when the strictness word is the sole
// parameter. Both spellings of "strict" are accepted, since the parameters come from the caller.
std::string ShownSpecialHeuristic(uint32_t bit, const std::string& parameters) {
    std::string shown = GetSpecialHeuristicName(bit);
    if (!parameters.empty()) shown += "(" + parameters + ")";
    if (shown == "SH_KEEPKINGONTHEEDGE(strict)" || shown == "SH_KEEPKINGONTHEEDGE(STRICT)") return "SH_DONTLETKINGMOVE";
    if (shown == "SH_KEEPKINGONTHEEDGE(ALMOST_STRICT)") return "SH_DONTLETKINGMOVE(excptns)";
    return shown;
}

// Fills and returns the caller's string, whose earlier content is dropped. The std::set yields its
// bits in ascending order, so equal masks list their names in the same order.
std::string& SpecialHeuristicsToText(std::string& out, const TChessboard& position, int quickMode) {
    out.clear();
    std::set<uint32_t> bits;
    SplitBitsIntoSet(position.m_nSpecialHeuristics, bits);
    for (const uint32_t bit : bits) {
        if (!out.empty()) out += ", ";
        out += ShownSpecialHeuristic(bit, GetSpecialHeuristicParameterText(bit, &position));
    }
    // A position without a problem counts as not being in safe mode.
    if (quickMode && position.m_nRootKind < 2 && !(position.m_pProblem && position.m_pProblem->m_bSafeMode.load())) {
        if (!out.empty()) out += ", ";
        out += " QuickMode";
    }
    // This note needs a context; without one the setting is unknown and nothing is added.
    if (position.m_pContext && position.m_pContext->m_bApplyDLFUDynamically == 0)
        out += " (CannotApplyDLFUDynamically)";
    return out;
}
