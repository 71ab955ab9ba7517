// The position record. A plain 144-byte value: the search copies it into the
// next slot of the thread's position stack and makes the move on the copy, so
// nothing is ever unmade.
//
// The member operations come from several subsystems; each group below is
// defined in its owner's folder.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <type_traits>
#include <vector>

#include "board/chess_types.h"
#include "heuristics/special_heuristics.h"

class TChessProblem;
class TSortIndications;
struct TProblemVariant;
struct TSearchContext;
struct TThreatMap;
class TGlobalRegister;
class TSolutionNode;

// Bits of m_shSearchFlags seen by the position core.
enum : uint16_t {
    SF_FEW_NEIGHBOURS = 0x0008,
    SF_NO_REJECTION_STAGE = 0x0020, // mate-in-one test must enumerate every piece
    SF_BARE_BLACK_KING = 0x0400,
    SF_PRECALCULATED_DATA = 0x0800,
};

// Bits of m_shStateFlags.
enum : uint16_t {
    STF_BLACK_PROMOTIONS = 0x0003,
    STF_ROOT_MARK = 0x0004,
    STF_EDGE_DISTANCE = 0x0018,
    STF_SAVE_QUEEN_ROOK_A = 0x0020,
    STF_SAVE_QUEEN_ROOK_B = 0x0040,
    STF_WHITE_QUEEN_PROMOTED = 0x0080,
    STF_KING_EDGE_BROKEN = 0x0100,
    STF_MATERIAL_EXAMINED = 0x0400,
    STF_WRONG_BISHOP = 0x0800,
    STF_SINGLE_QUEEN_PATTERN = 0x1000,
    STF_KEY_SQUARE = 0x4000,
};
inline constexpr int kEdgeDistanceShift = 3;

// Bits of m_nMoveRestriction.
enum : uint8_t {
    MR_MODE = 0x03, // 0 none, 1 light squares, 2 dark squares, 3 caged black bishop
    MR_WHITE_LOSSES = 0x0C,
    MR_BLACK_LOSSES = 0x30,
};

struct TTrackedPieceRecord;
struct TLockedSquareListMap;
struct TProbeCache;
struct THeuristicAnalysisRun;
struct TProbeCache; // memo of the trial probes of the start analysis
namespace line_repetition {
struct TCastlingRights; // the castling getters the shared tests call (line_repetition.h)
}

class TChessboard {
public:
    // ---- Position record ----
    uint8_t m_aSquares[64];
    TChessProblem* m_pProblem;
    uint8_t m_aWatchedFigures[8];
    const TChessboard* m_pParent;
    TSearchContext* m_pContext;
    TChessMove m_move;
    uint16_t m_shPliesLeft;
    uint16_t m_shPliesAtRoot;
    TSpecialHeuristics m_nSpecialHeuristics;
    uint32_t m_nHeuristicStateWord;
    uint16_t m_shSearchFlags;
    uint16_t m_shStateFlags;
    uint8_t m_nMoveRestriction;
    uint8_t m_nRootKind;
    int8_t m_nWhiteKingFile;
    int8_t m_nWhiteKingRank;
    int8_t m_nBlackKingFile;
    int8_t m_nBlackKingRank;
    uint8_t m_nWhiteChecker; // 255 none, 0..63 the single checker, 64 several
    uint8_t m_nBlackChecker;
    uint8_t m_aPieceCounts[10];
    uint8_t m_aWhitePieceSquares[7];
    uint8_t m_bPieceSquaresValid;

    uint8_t WhiteKingSquare() const { return SquareOf(m_nWhiteKingFile, m_nWhiteKingRank); }
    uint8_t BlackKingSquare() const { return SquareOf(m_nBlackKingFile, m_nBlackKingRank); }
    int BlackKingEdgeDistance() const { return (m_shStateFlags & STF_EDGE_DISTANCE) >> kEdgeDistanceShift; }
    bool IsWhiteToMove() const { return (m_shPliesLeft & 1) != 0; }
    bool HasSpecialHeuristic(uint32_t bits) const { return (m_nSpecialHeuristics & bits) != 0; }
    void SetBlackKingEdgeDistance();

    void FlipBoardAndSwapColours();

    // ---- Set-up and incremental updates ----
    bool SetUpFromSquares(bool bClearHeuristics);
    bool TrySetUpFromSquares(bool bClearHeuristics);
    // pPairs (optional) receives (file, rank) byte pairs of the attackers
    // other than the king at index *pCount, which is raised for each.
    uint8_t ComputeWhiteCheckerCode(int8_t file, int8_t rank, uint8_t* pPairs = nullptr,
                                    uint64_t* pCount = nullptr) const;
    uint8_t ComputeBlackCheckerCode(int8_t file, int8_t rank, uint8_t* pPairs = nullptr,
                                    uint64_t* pCount = nullptr) const;
    void UpdateWhitePieceSquares();
    void PutPiece(uint8_t square, uint8_t code);
    void UpdateCountsAfterWhitePromotion(const TChessMove& move);
    void UpdateCountsAfterBlackPromotion(const TChessMove& move);
    uint8_t RemoveSingleWhiteMinorPiece(uint8_t& outSquare);
    bool HasWhiteBishopsOnBothColours() const;
    bool AreWhiteBishopsOnSameColour() const;

    // ---- Attack tests ----
    bool IsSquareAttackedByBlack(int8_t file, int8_t rank) const;
    bool IsSquareAttackedByBlackExceptKing(int8_t file, int8_t rank) const;
    bool IsSquareAttackedByWhite(int8_t file, int8_t rank) const;
    bool IsSquareAttackedByWhiteScanning(int8_t file, int8_t rank) const;
    bool IsSquareAttackedByWhiteWithXRay(int8_t file, int8_t rank) const;
    // The squares of the set (bit s = square s) that IsSquareAttackedByWhiteWithXRay
    // finds attacked, with the board read once.
    uint64_t WhiteXRayAttackedSquares(uint64_t squares) const;
    // Some square of the set (bit s = square s) holds no black piece and is
    // not attacked by White: a square the black king may step to.
    bool IsAnySquareOpenToBlackKing(uint64_t squares) const;
    // All such squares of the set.
    uint64_t SquaresOpenToBlackKing(uint64_t squares) const;
    bool IsSquareAttackedByBlackWithSquareEmptied(int8_t file, int8_t rank, uint8_t square);
    bool IsSquareAttackedByBlackExceptKingWithSquareEmptied(int8_t file, int8_t rank, uint8_t square);
    bool IsSquareAttackedByWhiteWithSquareEmptied(int8_t file, int8_t rank, uint8_t square);
    bool DoesPieceAttackSquare(uint8_t target, uint8_t pieceSquare) const;
    bool DoesPieceAttackSquareWithSquareEmptied(uint8_t target, uint8_t pieceSquare, uint8_t square);
    bool IsWhiteRookOrQueenFirstOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const;
    bool IsWhiteBishopOrQueenFirstOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const;
    uint8_t FindWhiteBishopOrQueenOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const;
    uint8_t FindWhiteBishopOrQueenOnLine(int8_t file, int8_t rank, int8_t fileStep,
                                         int8_t rankStep) const {
        return FindWhiteBishopOrQueenOnRay(file, rank, fileStep, rankStep);
    }
    bool CanWhiteKingStepOut();

    // ---- Lines, pins and king exposure ----
    bool IsPinLineToBlackKing(int8_t file, int8_t rank) const;
    bool IsPinLineToWhiteKing(int8_t file, int8_t rank) const;
    bool IsAlignedPinLineToBlackKing(uint8_t square) const;
    bool IsBlackPieceImmobilisedByPin(int8_t file, int8_t rank) const;
    bool IsWhitePieceImmobilisedByPin(int8_t file, int8_t rank) const;
    bool DoesWhiteMoveExposeOwnKing(const TChessMove& move);
    bool DoesBlackMoveExposeOwnKing(const TChessMove& move);
    bool DoesWhiteMoveDiscoverCheck(const TChessMove& move);
    // The white piece on `from` leaves a line to the black king for `dest`
    // (off that line; not en passant), and a white slider of the line's kind
    // stands first behind it.
    bool DoesWhitePieceLeavingDiscoverCheck(uint8_t from, uint8_t dest) const;
    bool CanWhitePieceMoveToSquare(uint8_t pieceSquare, uint8_t target) const;
    bool CanWhitePieceMoveTo(uint8_t pieceSquare, uint8_t target) const {
        return CanWhitePieceMoveToSquare(pieceSquare, target);
    }
    bool IsPathClearWithSquareEmptied(int8_t file, int8_t rank, int8_t fromFile, int8_t fromRank,
                                      int8_t toFile, int8_t toRank);
    // The squares between two aligned squares are empty with `piece` standing
    // on `square`, which must be empty and is empty again afterwards.
    bool IsPathClearWithPieceOnSquare(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank, uint8_t piece,
                                      uint8_t square);
    // Pin test of the generators and filters: moving the piece from `from` to
    // `to` leaves its line to the own king while an enemy slider pins it.
    bool DoesWhiteMoveBreakPin(uint8_t from, uint8_t to) const;
    bool DoesBlackMoveBreakPin(uint8_t from, uint8_t to) const;
    // Every square strictly between two aligned squares is empty.
    bool IsLineBetweenEmpty(uint8_t a, uint8_t b) const;
    // First occupied square from `square` (excluded) by the steps; 255 off board.
    uint8_t FirstPieceOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const;

    // ---- Attacker lists ----
    uint8_t ListWhiteAttackersWithXRays(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t ListWhiteAttackers(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t ListWhiteAttackersExceptKing(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t ListWhiteAttackersWithXRaysExceptKing(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t ListUnpinnedWhiteAttackers(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t ListUnpinnedWhiteAttackersExceptKing(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t ListUnpinnedWhiteAttackersWithXRays(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t ListUnpinnedWhiteAttackersWithXRaysExceptKing(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t FindWhiteAttacker(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t FindUnpinnedWhiteAttacker(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t FindWhiteAttackerExceptKing(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t FindUnpinnedWhiteAttackerExceptKing(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t ListBlackAttackersWithXRays(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t ListBlackAttackers(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t ListBlackAttackersExceptKing(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t ListBlackAttackersWithXRaysExceptKing(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t ListUnpinnedBlackAttackers(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t ListUnpinnedBlackAttackersExceptKing(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t ListUnpinnedBlackAttackersWithXRays(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t ListUnpinnedBlackAttackersWithXRaysExceptKing(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t FindBlackAttacker(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t FindUnpinnedBlackAttacker(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t FindBlackAttackerExceptKing(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t FindUnpinnedBlackAttackerExceptKing(int8_t file, int8_t rank, uint8_t* out) const;
    uint8_t FindCheapestListedPiece(uint8_t count, const uint8_t* list) const;
    bool IsAnyListedPieceCheaperThan(uint8_t count, const uint8_t* list, uint8_t value) const;
    uint8_t FindLoneUndefendedBlackPawnAttacker(uint8_t square) const;
    // The first pass's name for it (no program path marks a pawn, so the pawn's
    // kind and its code agree).
    uint8_t FindLoneKeySquarePawnDefender(uint8_t square) const { return FindLoneUndefendedBlackPawnAttacker(square); }
    uint8_t FindUnpinnedBlackAttackerExceptKingWithSquareEmptied(int8_t file, int8_t rank, uint8_t* out,
                                                                 uint8_t square);
    uint8_t FindBlackAttackerWithSquareEmptied(int8_t file, int8_t rank, uint8_t* out, uint8_t square);

    // ---- Safe white capturers ----
    bool FindSafeWhiteCapturer(int8_t file, int8_t rank, uint8_t* out);
    uint8_t ListSafeWhiteCapturers(int8_t file, int8_t rank, uint8_t* out);
    // 0 when White's capture from `from` on `to` holds (Black cannot take
    // back at once), else 1.
    uint8_t IsCaptureSafe(uint8_t from, uint8_t to);

    // ---- Per-piece move generation ----
    uint8_t GenerateWhitePieceMoves(uint8_t square, TChessMove* moves);
    uint8_t GenerateBlackPieceMoves(uint8_t square, TChessMove* moves);
    uint8_t GenerateWhiteKingMoves(int8_t file, int8_t rank, TChessMove* moves) const;
    uint8_t GenerateBlackKingMoves(int8_t file, int8_t rank, TChessMove* moves) const;
    uint8_t GenerateWhitePawnMoves(int8_t file, int8_t rank, TChessMove* moves);
    uint8_t GenerateBlackPawnMoves(int8_t file, int8_t rank, TChessMove* moves) const;
    uint8_t GenerateWhiteKnightMoves(int8_t file, int8_t rank, TChessMove* moves) const;
    uint8_t GenerateBlackKnightMoves(int8_t file, int8_t rank, TChessMove* moves) const;
    uint8_t GenerateWhiteRookMoves(uint8_t square, TChessMove* moves) const;
    uint8_t GenerateBlackRookMoves(uint8_t square, TChessMove* moves) const;
    uint8_t GenerateWhiteBishopMoves(uint8_t square, TChessMove* moves) const;
    uint8_t GenerateBlackBishopMoves(uint8_t square, TChessMove* moves) const;
    uint8_t GenerateWhitePawnEvasions(int8_t file, int8_t rank, TChessMove* moves);
    uint8_t GenerateWhiteKingCaptures(int8_t file, int8_t rank, TChessMove* moves) const;
    uint8_t GenerateWhitePawnCaptures(int8_t file, int8_t rank, TChessMove* moves);
    uint8_t GenerateWhiteRookCaptures(uint8_t square, TChessMove* moves) const;
    uint8_t GenerateWhiteBishopCaptures(uint8_t square, TChessMove* moves) const;
    uint8_t GenerateWhiteKnightCaptures(int8_t file, int8_t rank, TChessMove* moves) const;
    bool GenerateNextWhitePieceMoves(TChessMove* moves, uint8_t& count, uint8_t& square);
    uint8_t GenerateLegalBlackMoves(TChessMove* moves);
    bool IsMovePseudoLegal(const TChessMove& move) const;
    // Castling history: the root position (context's m_pRootBoard) holds on
    // `square` what this position holds now, and no position of the parent
    // chain (this one and each ancestor that has a parent) was reached by a
    // move ending on `square`.
    bool IsSquareUntouchedSinceRoot(uint8_t square) const;
    // The squares of the set (bit s for square s) that hold what they held at
    // the root and that no move of the line arrived on.
    uint64_t SquaresUntouchedSinceRoot(uint64_t squares) const;

    // ---- Check evasions and legality filters ----
    uint8_t GenerateWhiteCheckEvasions(TChessMove* moves);
    uint8_t GenerateBlackCheckEvasions(TChessMove* moves);
    uint8_t GenerateWhiteMovesOntoEmptySquare(int8_t file, int8_t rank, uint8_t* pairs) const;
    uint8_t GenerateBlackMovesOntoEmptySquare(int8_t file, int8_t rank, uint8_t* pairs) const;
    uint8_t RemoveIllegalWhiteMoves(TChessMove* moves, uint8_t count);
    uint8_t RemoveIllegalBlackMoves(TChessMove* moves, uint8_t count);
    uint8_t RemovePinnedWhiteMoves(TChessMove* moves, uint8_t count);
    uint8_t RemoveWhiteMovesLeavingPin(TChessMove* moves, uint8_t count) {
        return RemovePinnedWhiteMoves(moves, count);
    }

    // ---- Reach and mobility tests ----
    bool HasFlightSquareFrom(int8_t file, int8_t rank);

    // ---- Checking-move generators ----
    uint8_t GenerateWhiteCheckingMoves(TChessMove* moves);
    uint8_t GenerateBlackCheckingMoves(TChessMove* moves);
    uint8_t GenerateWhitePawnMovesOffLineToBlackKing(int8_t file, int8_t rank, TChessMove* moves);
    uint8_t GenerateWhiteKingMovesOffLineToBlackKing(int8_t file, int8_t rank, TChessMove* moves) const;

    // ---- Black blocker search ----
    bool FindUnpinnedBlackBlockerExceptKing(int8_t file, int8_t rank, uint8_t* outPair) const;
    // The short notation's name for it.
    bool FindBlackBlockerForSquare(int8_t file, int8_t rank, uint8_t* outPair) const {
        return FindUnpinnedBlackBlockerExceptKing(file, rank, outPair);
    }

    // ---- Making White's move ----
    bool MakeWhiteMove(TChessMove& move);
    // Puts the moving piece (or the promoted one) on the arrival square and
    // empties the from square, with the counts and flags of a promotion;
    // writes the en passant flag into the move's score byte. Returns the code
    // found on the arrival square (0 for none, also after en passant).
    uint8_t PlaceWhiteMove(TChessMove& move, uint8_t moving);

    // ---- Bookkeeping of White's captures and promotions ----
    bool RecordWhiteCapture(const TChessMove& move, uint8_t captured, uint8_t movingKind);
    bool ApplyWhiteCaptureHeuristics(const TChessMove& move, uint8_t captured);
    void ApplyWhitePromotionHeuristics(const TChessMove& move);
    void UpdatePrecalculatedDataFlag(const TChessMove& move);
    bool IsWhiteCheckerSafe(uint8_t square);
    // After White's capture (plies and checker updated): false when only
    // knights are left to White and they cannot mate the black king as it
    // stands.
    bool PassesKnightsOnlyMateTest();

    // ---- White's passes, piece history and watch list ----
    bool MakeWhiteNullMove();
    bool MakeWhiteNullMoveIfNotInCheck();
    bool HasPieceMovedAsBlackPawnSinceRoot(uint8_t square) const;
    uint8_t AddWatchedFigure(uint8_t square);
    // The start-position analysis's name for the same rule (the state word is
    // recomputed for every caller of either).
    uint8_t AddDontLetFigureUnblockSquare(uint8_t square) { return AddWatchedFigure(square); }
    // Builds the position's watched list from the context's and switches
    // SH_DONTLETFIGUREUNBLOCK on (board/watched_figure_activation.cpp).
    void ActivateDontLetFigureUnblock();
    // Sets the watched list (at most 8 squares) and switches the watch on.
    void SetDontLetFigureUnblockList(uint8_t count, const uint8_t* squares);
    // Watched figures that are black pawns (at the root: where they started).
    uint8_t CountWatchedBlackPawns();
    bool RelaxKeepKingOnTheEdgeForFindForcedMate();
    struct TRelaxationCount {
        uint8_t m_nSteps;
        uint8_t m_nMarkedSteps;
    };
    TRelaxationCount CountPossibleHeuristicRelaxations(bool bStopWhenEdgeRulesGone);

    // ---- Making Black's move ----
    uint8_t MakeBlackMove(TChessMove& move, bool bKnownLegal);
    // Steps shared with the make-move outside the search: the single-queen
    // mating pattern after a material change, and the king-edge rules broken
    // by a marked black king move.
    void ApplySingleQueenMatePattern(const TChessMove& move);
    void ApplyKingEdgeRules(const TChessMove& move);
    bool MakeBlackNullMoveIfNotInCheck();

    // ---- Ending verdicts after Black's move ----
    bool DoesBlackKingStopLonePawn() const;
    bool DoesBlackKingHoldWrongBishopPawn() const;
    bool AreWhitePawnsOutOfPlay() const;
    // The material verdicts and the wrong-bishop rule of Black's move: 255
    // when White cannot mate any more, else 1.
    uint8_t ApplyEndingVerdicts(bool bThisMoveCaptured);
    // The material verdicts alone, as the data searches and the data display
    // ask them: at every ply, pawns always in play. 255 or 1 as above.
    uint8_t ApplyMaterialVerdictsOfData(bool bThisMoveCaptured);

    // ---- Mate in one ----
    bool HasMateInOne();
    // The material verdicts' name for it (mate in one).
    bool HasMateInOneForEndgame() { return HasMateInOne(); }
    bool FindMateInOne();

    // ---- Restricted make-move of the mate tests ----
    bool MakeWhiteMoveRestricted(TChessMove& move);

    // ---- Candidate lists near the black king ----
    uint8_t AppendWhiteKingMovesAtDistanceTwo(TChessMove* moves, uint8_t count);
    uint8_t KeepMovesOfPiecesNearBlackKing(TChessMove* moves, uint8_t count);

    // ---- Check escape ----
    bool CanBlackEscapeCheck();

    // ---- Single-move mate tests ----
    bool IsWhiteMoveMateAt(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank);
    bool IsWhiteMoveMate(uint8_t from, uint8_t to);
    bool IsWhiteMoveMateWithPromotion(uint8_t from, uint8_t to, uint8_t promotion);
    bool IsCastlingMate(uint8_t kingTo);
    bool IsRookCheckMate(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank);
    bool IsBishopCheckMate(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank);
    bool IsKnightCheckMate(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank);

    // ---- Position services for the search (board/position_services.cpp) ----
    bool IsBlackRookOrQueenFirstOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const;
    bool IsBlackBishopOrQueenFirstOnRay(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep) const;
    bool AreWhitePawnsOnOneRookFile() const;
    bool IsWhiteHeavyPieceEnPrise(uint8_t excludedSquare);
    bool HasBlackPawnOnFile(int8_t file) const;
    bool HasWhitePawnCapture() const;
    // Precalculated data may be asked for the position (no castling, en
    // passant or move restriction can matter).
    bool IsFreeOfCastlingAndEnPassant() const;

    // ---- Node-filter services of the position core (board/) ----
    // Black pawn moves, pins kept, promotions counted four times
    // (board/black_pawn_move_counts.cpp).
    uint8_t CountBlackPawnMovesFrom(int8_t file, int8_t rank);
    uint8_t CountBlackPawnMoves();
    // The white piece on the square has a legal check whose moved piece Black
    // cannot take at once, judged without making it; with Black to move after
    // a black pass (board/white_piece_safe_check.cpp).
    bool HasWhitePieceSafeCheckStatic(uint8_t square);
    // Searches on the ply stack (board/node_filter_searches.cpp).
    bool CanWhiteDriveBlackKingToEdge(uint8_t depth, bool twoApart);
    bool CanKeepBlackKingAtEdge(uint8_t depth, bool twoApart) { return CanWhiteDriveBlackKingToEdge(depth, twoApart); }
    bool AreAllBlackRepliesDrivenToEdge(uint8_t depth, bool twoApart);
    // Appends the 64 squares of each position in which Black, after a white
    // move, has exactly one reply that escapes a quick mate.
    void CollectSingleDefencePositions(std::vector<std::array<uint8_t, 64>>& out, bool mateInOneOnly);
    // What Black wins at once after White's move (board/immediate_capture_evaluation.cpp);
    // the lone white queen or rook Black can take is kept in the context.
    uint8_t EvaluateBlackImmediateCapture(uint8_t evenTradeCounts);
    uint8_t CanBlackWinLoneWhiteHeavyPiece();
    uint8_t TestBlackKingStepTo(int8_t file, int8_t rank);
    uint8_t ValueOfPieceLeftByKingStep();
    // Pawn and promotion predicates (board/pawn_promotion_predicates.cpp).
    void CollectWeakBlockingBlackPawns(TSquareList& list);
    void ListBlockingBlackPawns(TSquareList& list) { CollectWeakBlockingBlackPawns(list); }
    uint8_t FindLoneGuardOfPromotionSquare();
    uint8_t FindSinglePromotionDefender() { return FindLoneGuardOfPromotionSquare(); }
    bool CanBlackPieceTakeSeventhRankPawn(uint8_t square);
    bool DoesBlackPieceStopWhitePromotion(uint8_t square) {
        return CanBlackPieceTakeSeventhRankPawn(square);
    }
    bool CanBlackPieceStopPromotion(uint8_t square);
    bool DoesBlackPieceGuardPromotionSquares(uint8_t square) {
        return CanBlackPieceStopPromotion(square);
    }
    bool TestBlackPawnAdvancePath(uint8_t square, bool requirePawn);
    uint8_t FindUnguardedPassedBlackPawn();
    // The lowest black pawn on ranks 2 to 4 that runs to promotion unopposed
    // (rule of the square, nothing white in front of it); 255 none.
    uint8_t FindRunawayBlackPawn() const;
    bool IsBlackPawnPathFreeAndUnattacked(uint8_t square) const;
    bool IsFileBelowEmptyAndUnguarded(uint8_t square) const {
        return IsBlackPawnPathFreeAndUnattacked(square);
    }
    bool IsLoneWhitePawnBelowSquare(int8_t file, int8_t rank) const;
    bool IsLoneWhitePawnBelow(int8_t file, int8_t rank) const {
        return IsLoneWhitePawnBelowSquare(file, rank);
    }
    bool IsBlackPawnInFileBand(int8_t firstFile, int8_t firstRank, int8_t lastFile) const;
    // HasBlackPawnAheadOnFile on this board
    bool HasBlackPawnAboveOnFile(int8_t file, int8_t rank) const;
    // Inclusive bounds, clipped to the board.
    bool IsWhitePawnInRectangle(int8_t firstFile, int8_t firstRank, int8_t lastFile, int8_t lastRank) const;
    // The white pawn runs free on its file with the black pawn gone
    // (heuristics/white_passed_pawn_test.cpp).
    bool IsWhitePawnPassedWithoutPawn(uint8_t whitePawn, uint8_t blackPawn);

    // ---- Temporary register (register/) ----
    uint32_t ComputeHeuristicStateWord() const;
    bool IsMateInTwo();
    // The register hash of the current squares (with a key marker in place
    // when the caller put one).
    uint32_t ComputeRegisterHash() const;
    // Whether the 64-square key tells the position's rights completely (no
    // en passant capture open, castling rights as the placement shows).
    bool IsRegisterKeyEligible() const;
    // Black's castling rights as that test counts them: 2 for the a8 rook,
    // 1 for the h8 rook, each only while it and the king stand untouched
    // since the search root.
    uint8_t CountBlackCastlingRightsAsRegisterKey() const;
    // One-colour play keyed into the squares: under restriction mode 1 or 2 a
    // black bishop goes on the first empty square of the mode's parity; the
    // square, or kNoSquare when none was taken. The key marker of
    // register_keys.h places and removes it.
    uint8_t PlaceRestrictionMarker();
    void RemoveRestrictionMarker(uint8_t square) { m_aSquares[square] = 0; }
    // Register-backed short mate tests; they play on the stack slots below
    // the position and leave the position as it was.
    bool IsMateInTwoByCheck();
    bool IsMateInThreeByChecks();
    bool IsMateInThreeByChecksNearKing();
    // The register-backed five-ply test over a restricted set of white moves
    // that the cut-off rules' mate ladder names.
    bool IsMateInThreeRestricted() { return IsMateInThreeByChecksNearKing(); }
    // Black to move: 1 every reply mated within the bound (0: the plies left
    // after the reply), 0 some reply is not, 255 some reply stays undecided.
    uint8_t AreAllBlackRepliesMatedByRegisters(uint16_t plyBound);
    uint8_t IsRegisterMate(uint16_t plyBound) { return AreAllBlackRepliesMatedByRegisters(plyBound); }
    bool IsKnownMateInRegister();

    // ---- Special-heuristic set-up (heuristics/) ----
    void RemoveWatchedFigure(uint8_t index, uint8_t* pCount);
    // Watched-figure lists (heuristics/watched_figures.cpp).
    void KeepOnlyWatchedFigure(uint8_t square);
    void KeepWatchedFigure(uint8_t square) { KeepOnlyWatchedFigure(square); }
    uint8_t WatchAllBlackOfficers();
    uint8_t WatchAllBlackPawns();
    bool IsSquareAdjacentToWatchedFigure(uint8_t square) const;
    // Set-up utilities (heuristics/setup_utilities.cpp).
    bool CanLeadingBlackPawnPromoteInTime() const;
    bool CanBlackPawnPromoteInTime() const { return CanLeadingBlackPawnPromoteInTime(); }
    bool CanReachBlackKingZoneAlongLine(uint8_t square) const;
    TSquareList& FilterSquaresNearBlackKing(TSquareList& out, const TSquareList& in) const;
    TSquareList& FilterHeavyPiecesBesideBlackKing(TSquareList& out, const TSquareList& in) const {
        return FilterSquaresNearBlackKing(out, in);
    }
    // Immediate gain and material (heuristics/immediate_gain.cpp).
    uint8_t BestImmediateGainValue();
    bool TestBlackFigureActivity(uint32_t move);
    uint8_t WhiteMaterialValue() const;
    uint8_t BlackMaterialValue() const;
    // The make-moves' few-neighbours bit: no white rook or queen, at most one
    // minor piece, a pawn, and fewer than two black neighbours of the king.
    bool HasBlackKingFewOwnNeighbours() const;
    uint8_t AnalyseBlackKingNeighbourhood(uint8_t& outDiagonal, uint8_t& outRank) const;
    void ClassifyPiecesForBlockade(TSquareList64& listA, TSquareList64& listB) const;

    // ---- Heuristic predicates, part A (heuristics/) ----
    bool IsBlackEnPassantCaptureIllegal(const TChessMove& move);
    bool IsWhiteEnPassantCaptureIllegal(const TChessMove& move);
    bool DetectSingleQueenMate();
    bool HasBlackPawnPairBeforeRookPawn(uint8_t whitePawnSquare) const;
    bool DidLastMoveTakeMatingMaterial() const;

    // ---- Heuristic predicates, part A: moves onto and attacking a square, square
    // tracking, capture tests and material mini-searches (heuristics/) ----
    uint8_t GenerateWhiteMovesToSquareRespectingCheck(uint8_t square, TChessMove* moves) const;
    // The white-move verdict's and the sea-snake generator's name for it.
    uint8_t GenerateLegalWhiteMovesToSquare(uint8_t square, TChessMove* moves) const {
        return GenerateWhiteMovesToSquareRespectingCheck(square, moves);
    }
    uint8_t GenerateLegalWhiteCapturesOnSquare(uint8_t square, TChessMove* moves);
    bool CanAnyBlackPieceMoveToSquare(int8_t file, int8_t rank);
    // The piece that stood on the square at the root (or after the key
    // move): its square now, 255 when it was taken.
    uint8_t TrackSquareSinceRoot(uint8_t square) const;
    uint8_t TrackSquareSinceKeyMove(uint8_t square) const;
    // The root square of the piece that stands on the square now.
    uint8_t TraceSquareBackToRoot(uint8_t square) const;
    // Legal moves after which the moved piece, or a slider whose line the
    // move uncovers, attacks the square (in check only the moved piece).
    uint8_t GenerateWhiteMovesAttackingSquare(int8_t file, int8_t rank, TChessMove* moves);
    bool HasWhiteMoveAttackingSquare(int8_t file, int8_t rank);
    // The piece on the square, moving like a queen, has a safe square or can
    // take the black queen.
    bool CanWhiteQueenEscapeFromSquare(uint8_t square);
    // White to move at odd plies: White wins two units within the plies and
    // the context's sub-search filter accepts the position reached.
    bool CanWhiteForceMaterialGain(uint8_t plies, int16_t balance);
    // With the context's sub-search filter installed.
    bool CanWhiteWinMaterialWithFilter(uint8_t plies, int16_t balance) {
        return CanWhiteForceMaterialGain(plies, balance);
    }
    // White nodes of the queen-against-rooks search; the second keeps its
    // winning move in the context's m_keySquareMove.
    bool CanWhiteQueenWinBlackRooks(uint16_t moves);
    bool FindWhiteQueenMoveWinningBlackRooks(uint16_t moves);
    bool DoesEveryBlackReplyHangRookOrQueen();
    bool DoesEveryBlackReplyAllowMateOrLoseHeavyPiece();
    // The key-square terminal tests' names for the four searches above.
    bool CanWhiteWinBlackRook(uint16_t moves) { return CanWhiteQueenWinBlackRooks(moves); }
    bool FindMoveWinningBlackRook(uint16_t moves) {
        return FindWhiteQueenMoveWinningBlackRooks(moves);
    }
    bool DoAllBlackRepliesLoseAtOnce() { return DoesEveryBlackReplyAllowMateOrLoseHeavyPiece(); }
    bool DoAllCheckRepliesHangHeavyPiece() { return DoesEveryBlackReplyHangRookOrQueen(); }
    // Black node of the queen-against-rooks search (heuristics/key_square_terminal_tests.cpp).
    bool DoesEveryBlackReplyLose(uint16_t moves);
    uint8_t GenerateBlackPieceMovesAttackingSquare(uint8_t from, uint8_t target, TChessMove* moves);

    // ---- Heuristic predicates, part A: king zone, flights, heavy pieces and set-up tests (heuristics/) ----
    // Boxes of half-width 1, 2, 3, 4 around the black king (king_zone_counters.cpp).
    uint8_t CountBlackPiecesNextToBlackKing() const;
    uint8_t CountBlackPiecesNearBlackKing() const;
    uint8_t CountBlackOfficersNearBlackKing() const;
    // An officer on `square` (255 none) counts only when White does not attack it.
    uint8_t CountBlackOfficersNearBlackKingEx(uint8_t square) const;
    uint8_t CountBlackOfficersNearBlackKingWithSquare(uint8_t square) const {
        return CountBlackOfficersNearBlackKingEx(square);
    }
    uint8_t CountWhiteOfficersNextToBlackKing() const;
    uint8_t CountWhiteOfficersNearBlackKing() const;
    uint8_t CountWhitePiecesNearBlackKing() const;
    uint8_t CountWhitePiecesInBlackKingRegion() const;
    uint8_t CountWhitePawnsInBlackKingZone() const;
    uint8_t CountWhitePawnsInWideBlackKingZone() const;
    // Attackers of the squares next to the black king, each listed once.
    uint8_t CountWhiteOfficerAttackersOfBlackKingZone() const;
    uint8_t CountWhiteOfficerGuardsOfBlackKingZone() const;
    uint8_t ListWhiteOfficerAttackersOfBlackKingZone(TSquareList* pList) const; // appends
    uint8_t ListWhiteGuardsOfBlackKingZone(TSquareList* pList) const;           // clears first
    uint8_t ListBlackDefendersOfKingZone(TSquareList& list) const;              // appends
    uint8_t ListBlackOfficersReachingKingZone(TSquareList& list) const;         // appends
    // Squares at distance two from the black king open to it.
    uint8_t CountBlackKingOuterRingFreeSquares();
    uint8_t CountBlackKingOuterRingFreeSquaresInPlace() const;
    // White king flights (king_flight_tests.cpp).
    uint8_t CountWhiteKingFlightSquares() const;
    bool HasWhiteKingFreeNeighbour() const;
    bool HasWhiteKingFlightSquare();
    // White rooks and queens against the black king (heavy_piece_lines.cpp).
    bool HasSafeWhiteHeavyPieceNextToBlackKing();
    bool CanWhiteRookReachBlackKingFlank();
    bool HasWhiteRookCuttingBlackKing() { return CanWhiteRookReachBlackKingFlank(); }
    bool TestWhiteHeavyPieceLines() const;
    uint8_t GetRookApproachToBlackKing(uint8_t square) const; // 0, 1 or 2
    uint8_t DoesRookSquareCommandBlackKingLine(uint8_t square) const {
        return GetRookApproachToBlackKing(square);
    }
    // Trapped queens and rooks (trapped_heavy_pieces.cpp). *pOut 1: the queen
    // is lost only to the checker, which White cannot take twice.
    bool IsWhiteQueenTrapped(uint8_t* pOut);
    uint8_t CountBlackQueenEscapes(uint8_t square);
    uint8_t CountBlackRookEscapes(uint8_t square);
    uint8_t CountBlackKingEscapesNearSquare(uint8_t square);
    uint8_t CountBlackRookEscapesNearSquare(uint8_t square); // orthogonal neighbours only
    // Part-B services they use: the open lines from a square but the way back.
    uint8_t CountBlackQueenFurtherEscapes(uint8_t square, int8_t backFile, int8_t backRank);
    uint8_t CountOpenQueenLinesFromSquare(uint8_t square, int8_t backFile, int8_t backRank) {
        return CountBlackQueenFurtherEscapes(square, backFile, backRank);
    }
    uint8_t CountBlackRookFurtherEscapes(uint8_t square, int8_t backFile, int8_t backRank);
    uint8_t CountOpenRookLinesFromSquare(uint8_t square, int8_t backFile, int8_t backRank) {
        return CountBlackRookFurtherEscapes(square, backFile, backRank);
    }
    // Pawn and watched-figure measures of the set-up (setup_pawn_measures.cpp).
    uint8_t SumWatchedFigureValuesAttackingSquare(uint8_t square) const;
    uint8_t CountBlackPawnsOnFirstTwoRanks() const;
    uint8_t CountBlackPawnsOnSecondRank() const { return CountBlackPawnsOnFirstTwoRanks(); }
    uint8_t FindLastWhitePawnSquare() const; // 255 none
    bool HasBlackPawnCentre() const;
    bool HasBlackCentralPawnMass() const { return HasBlackPawnCentre(); }
    // Predicates of the cut-off test (cut_off_predicates.cpp); squares 255 none.
    uint8_t FindWhiteQueenWinningCapture();
    uint8_t FindSafeWhiteQueenCaptureNearBlackKing() { return FindWhiteQueenWinningCapture(); }
    uint8_t FindWhiteQueenWinningCaptureScanning();
    uint8_t FindSafeWhiteQueenCaptureNearBlackKingScanning() {
        return FindWhiteQueenWinningCaptureScanning();
    }
    bool CanWhiteUnmaskLineOnSquare(uint8_t square);
    bool HasWhiteRecentQueenPromotion(uint8_t whiteMoves) const;
    bool HasRecentWhiteQueenPromotion() const { return HasWhiteRecentQueenPromotion(3); }
    bool HasWhiteForcingCheckSequence(uint8_t plies);
    bool HasWhiteMateBySafeChecks(uint8_t plies) { return HasWhiteForcingCheckSequence(plies); }
    bool HasWhiteMateBySafeChecksWithin(uint16_t depth);
    bool HasForcedMateBySafeChecksAllReplies(uint16_t depth) {
        return HasWhiteMateBySafeChecksWithin(depth);
    }
    uint8_t FindNextBlackOfficerSquare(uint8_t square) const;
    uint8_t ListWhiteKingDiscoveringSteps(uint8_t* out);
    uint8_t ListWhiteKingDiscoveringSquares(uint8_t* out) {
        return ListWhiteKingDiscoveringSteps(out);
    }
    uint8_t FindSliderUnmaskedOnBlackKing(const TChessMove& move) const;
    bool IsSquareAttackedByBlackExceptKingAfterMove(int8_t file, int8_t rank, const TChessMove& move);
    // Black to move: 2 no reply escapes a mate in one, 1 one does (written
    // out), 0 two or more do.
    uint8_t ClassifyBlackRepliesAgainstMateInOne(TChessMove* pEscape);
    // ---- Mate by safe checks judged by the single reply against a mate in one
    //      (heuristics/cut_off_predicates.cpp, heuristics/black_reply_verdicts.cpp) ----
    // White to move; the first without a mate-in-one test and within at most
    // seven plies, the second its deeper levels.
    bool HasCheckingSacrificeNextToBlackKing();
    bool HasForcedMateBySafeChecks(uint16_t depth);
    // Black to move: exactly one reply escapes a quick mate and a checking
    // sacrifice (written out).
    bool FindOnlyBlackReplyAgainstQuickMate(TChessMove* pOut);
    bool HasOnlyOneBlackDefence(TChessMove* pOut) {
        return FindOnlyBlackReplyAgainstQuickMate(pOut);
    }
    // Line, race and rook tests of the node filter (node_filter_line_tests.cpp).
    bool CanBlackKnightStopWhitePawn(uint8_t knight, uint8_t, uint8_t, int8_t pawnFile, int8_t rank);
    bool CanLineBetweenSquaresOpen(int8_t file, int8_t rank, int8_t targetFile, int8_t targetRank);
    uint8_t CountWhiteRooksOnBlackKingLinesPastMinors();
    // Legal white moves onto an empty or black-held square (legal_moves_onto_square.cpp).
    uint8_t GenerateLegalWhiteMovesOntoSquare(uint8_t target, TChessMove* moves);
    uint8_t ListLegalWhiteMovesOntoSquare(uint8_t target, TChessMove* moves) {
        return GenerateLegalWhiteMovesOntoSquare(target, moves);
    }
    bool WouldExposeWhiteKingWithSquareEmptied(int8_t file, int8_t rank, int8_t toFile, int8_t toRank,
                                               uint8_t emptied);
    // Moves toward a stored position White wants to reach again
    // (moves_toward_stored_position.cpp); black pawns on the listed squares
    // may differ. Instantiated for TMoveSet.
    template <class TMoveSet>
    bool FindMoveTowardStoredPosition(const TChessboard& target, const TSquareList& blackPawns, TMoveSet& moves);
    // Watched and blocked black figures (watched_and_blocked_figures.cpp).
    void RemoveFarthestBlackKnight(uint8_t* list, uint8_t* pCount);
    void DropKnightFarthestFromBlackKing(uint8_t* list, uint8_t* pCount) {
        RemoveFarthestBlackKnight(list, pCount);
    }
    bool IsSquareTouchedByListedPiece(uint8_t square, const uint8_t* map) const;
    bool HasBlockedGuardOfNoLowerValue(uint8_t square, const uint8_t* map) const {
        return IsSquareTouchedByListedPiece(square, map);
    }
    bool IsBlackKnightStuckOn(int8_t file, int8_t rank);
    bool IsBlackKnightTrapped(int8_t file, int8_t rank) { return IsBlackKnightStuckOn(file, rank); }
    bool IsBlackPieceMoveSafe(uint8_t from, uint8_t to);
    bool IsSquareNextToWatchedFigure(uint8_t square) const;
    // Tests of the heuristic candidate generator (candidate_generator_tests.cpp).
    uint8_t ListWhiteMovesMatingAllReplies(TChessMove* moves);
    uint8_t ListWhiteMovesForcingQuickMate(TChessMove* moves) {
        return ListWhiteMovesMatingAllReplies(moves);
    }
    uint8_t ListWhiteMovesMatingAllRepliesDeep(TChessMove* moves);
    uint8_t ListWhiteMovesForcingQuickerMate(TChessMove* moves) {
        return ListWhiteMovesMatingAllRepliesDeep(moves);
    }
    bool CanBlackPawnRunUnopposed(int8_t file, int8_t rank);
    bool HasWhiteKingMoveForcingQuickMate();
    bool CanWhiteKingStepForceQuickMate() { return HasWhiteKingMoveForcingQuickMate(); }
    uint8_t AppendQuietWhiteThreatMoves(uint8_t square, uint8_t count, TChessMove* moves);
    uint8_t AddRookThreatMoves(uint8_t square, uint8_t count, TChessMove* moves) {
        return AppendQuietWhiteThreatMoves(square, count, moves);
    }
    // The destination of a white king move: free or a black pawn's (or the
    // tracked piece's second square), unattacked, and every black reply loses.
    bool EvaluateWhiteKingTargetSquare(int8_t file, int8_t rank, const TTrackedPieceRecord& record,
                                       TSquareList* pScratch);
    // White mobility after a black pass (white_mobility_counts.cpp).
    uint8_t CountMobileWhitePieces(uint8_t, uint8_t);
    uint8_t CountMobileWhitePiecesAfterBlackPass();
    uint8_t CountMobileWhitePiecesNotInCheck(uint8_t, uint8_t) {
        return CountMobileWhitePiecesAfterBlackPass();
    }
    uint8_t ListSafelyMobileWhitePieces(uint8_t, TSquareList64* pList);
    uint8_t ListMobileWhiteMen(uint8_t flag, TSquareList64* pList) {
        return ListSafelyMobileWhitePieces(flag, pList);
    }
    uint8_t ListSafelyMobileWhiteOfficers(uint8_t, TSquareList64* pList);
    uint8_t ListUsefulWhiteFigures(uint8_t flag, TSquareList64* pList) {
        return ListSafelyMobileWhiteOfficers(flag, pList);
    }
    uint8_t CountUsefulWhiteMoversAfterBlackPass(TSquareList64* pList);
    uint8_t ListSafelyMobileWhiteOfficersNotInCheck(uint8_t, TSquareList64* pList) {
        return CountUsefulWhiteMoversAfterBlackPass(pList);
    }
    uint8_t GetMinBlackMobilityAfterQuietWhiteMove();
    uint8_t MinBlackOfficerMobilityAfterWhiteMoves() {
        return GetMinBlackMobilityAfterQuietWhiteMove();
    }
    uint8_t CountSafelyMobileBlackPieces();
    bool CanBlackPawnCaptureEnPassantNow();

    // ---- Heuristic predicates, part A: reach, capture lists and pawn paths (heuristics/) ----
    // Reach tests of one kind onto a square, pins respected (reach_and_attack_tests.cpp).
    bool CanBlackKnightReachSquare(int8_t file, int8_t rank) const;
    bool CanBlackBishopReachSquare(int8_t file, int8_t rank) const;
    bool CanBlackRookReachSquare(int8_t file, int8_t rank) const;
    bool CanBlackQueenReachSquare(int8_t file, int8_t rank) const;
    // The immediate-capture evaluation's names for the four tests above.
    bool DoesFreeBlackKnightAttackSquare(int8_t file, int8_t rank) const {
        return CanBlackKnightReachSquare(file, rank);
    }
    bool DoesFreeBlackBishopAttackSquare(int8_t file, int8_t rank) const {
        return CanBlackBishopReachSquare(file, rank);
    }
    bool DoesFreeBlackRookAttackSquare(int8_t file, int8_t rank) const {
        return CanBlackRookReachSquare(file, rank);
    }
    bool DoesFreeBlackQueenAttackSquare(int8_t file, int8_t rank) const {
        return CanBlackQueenReachSquare(file, rank);
    }
    bool CanWhiteKnightMove(int8_t file, int8_t rank) const;
    // Black's moves ending on the square; no pin or king-safety test.
    uint8_t GenerateBlackMovesToSquare(uint8_t square, TChessMove* moves) const;
    // First white knight, queen, rook or bishop attacking the square; its file
    // and rank go to out[0], out[1]. Pins are not looked at.
    bool FindWhiteOfficerAttackingSquare(int8_t file, int8_t rank, uint8_t* out) const;
    // The officer-reach test's name for it.
    bool FindWhiteOfficerReachingSquare(int8_t file, int8_t rank, uint8_t* out) const {
        return FindWhiteOfficerAttackingSquare(file, rank, out);
    }
    // Pawn paths, capture lists and promotions (pawn_path_tests.cpp).
    bool IsWhitePawnPathFreeWithoutPiece(uint8_t pawnSquare, uint8_t liftedSquare);
    uint8_t ListWhiteCapturesOnSquare(uint8_t square, TChessMove* moves) const;
    // The promotion-threat test's name for it.
    uint8_t ListWhiteMovesOntoSquare(uint8_t square, TChessMove* moves) const {
        return ListWhiteCapturesOnSquare(square, moves);
    }
    bool IsWhitePromotionCheckSafe(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank);
    bool IsSafeCheckingPromotion(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) {
        return IsWhitePromotionCheckSafe(fromFile, fromRank, toFile, toRank);
    }
    bool CanBlackPawnPathReachSquare(int8_t file, int8_t rank, uint8_t blackPawn) const;
    bool HasBlackPawnsForWhitePawnBreak(uint8_t whitePawn) const;
    // Pawn race (pawn_race.cpp): moves 1..3 to a promotion Black cannot
    // stop, 255 none. Trial moves go onto the stack slots below.
    uint8_t CountWhiteMovesToForcedPromotion(bool allowCaptures);
    uint8_t CountWhiteMovesToPromotionAfterKingCapture(uint8_t square);
    bool CanBlackStopSixthRankPawn(uint8_t pawn);
    bool CanBlackStopSeventhRankPawn(uint8_t pawn);
    bool CanBlackCheckAndReachSquare(uint8_t square);
    bool CanBlackTakeOnSquareAfterEveryWhiteMove(uint8_t square);
    // Pawn counts (board/pawn_counts.cpp); 0xFFFF: no white pawn.
    uint8_t CountBlackPawnsAhead(int8_t file, int8_t rank) const;
    bool IsWhitePawnObstructedByBlackPawns(int8_t file, int8_t rank) const;
    uint8_t CountBlackPawnsNearBlackKing(uint8_t radius) const;
    uint8_t CountWhitePawnsNearBlackKing(uint8_t radius) const;
    uint16_t MinWhitePawnPromotionDistance() const;
    // Placement, material and last-move predicates (placement_predicates.cpp).
    bool HasWhiteQueenSafeContactCheck();
    bool HasWhiteQueenSafeSquare() { return HasWhiteQueenSafeContactCheck(); }
    bool HasWhitePieceSafeContactCheck(uint8_t square);
    uint8_t IsWhiteQueenNearBlackKing() const; // a count
    uint8_t CountWhiteQueensReachingBlackKingZone() const;
    uint8_t CountWhiteBishopsReachingBlackKingZone() const;
    bool IsLoneQueenMatePlausible();
    bool IsSquareOnWhiteRookOrQueenLine(int8_t file, int8_t rank) const;
    uint8_t HasBlackOfficersWithoutFreshPromotion() const;
    uint8_t TestBlackRookPlacement() const; // only when Black has a rook
    bool IsBlackBishopDiagonallyAdjacent(int8_t file, int8_t rank) const;
    bool IsNextToBlackBishop(int8_t file, int8_t rank) const { return IsBlackBishopDiagonallyAdjacent(file, rank); }
    bool CanWhiteTakeBlackQueenOnVacatedDiagonal();
    bool IsLastMovedPieceBlackPromotedPiece() const;
    bool IsMoveBackToPreviousSquare() const;
    bool DoesMoveTouchRootBlackKingSquare() const;
    // Blockade square tests (blockade_square_tests.cpp). The list gets the
    // white pieces that refute a black square; the two king moves change the
    // position itself (the caller restores it).
    uint8_t SelectCheapestWhiteAttacker(uint8_t count, const uint8_t* attackers, uint8_t origin) const; // 255 none
    bool CheckWhiteAttackerOfSquare(int8_t file, int8_t rank, int8_t originFile, int8_t originRank, uint8_t& single,
                                    TSquareList& list);
    bool HasSafeSquareOnRankOrFile(int8_t file, int8_t rank, int8_t originFile, int8_t originRank, bool anyOfficer,
                                   TSquareList& list);
    bool MoveWhiteKingAwayFromSquare(int8_t file, int8_t rank);
    bool MoveWhiteKingOffSquare(int8_t file, int8_t rank);
    bool HasBlackRookFarEscape(int8_t file, int8_t rank, int8_t originFile, int8_t originRank,
                               bool anyOfficer, TSquareList& list) {
        return HasSafeSquareOnRankOrFile(file, rank, originFile, originRank, anyOfficer, list);
    }
    bool StepWhiteKingAwayFromSquare(int8_t file, int8_t rank) {
        return MoveWhiteKingAwayFromSquare(file, rank);
    }
    bool StepWhiteKingOffSquare(int8_t file, int8_t rank) {
        return MoveWhiteKingOffSquare(file, rank);
    }
    bool FindSafeWhiteMoveForcingMate(); // writes the context's m_foundMateMove
    // Held and boxed-in pieces (blocked_figures.cpp).
    bool IsSquareBackedByBlackOfficer(int8_t file, int8_t rank) const;
    bool IsWhitePieceBlockedByOwnPieces(uint8_t square);
    bool IsWhitePieceBlockedByOwnPiecesOrKing(uint8_t square);
    // The mobility predicates' name for it.
    bool IsWhitePieceBoxedInByWhite(uint8_t square) { return IsWhitePieceBlockedByOwnPiecesOrKing(square); }
    uint8_t CountBlockedWhitePieces();
    // The free white queens, else the free rooks, else the free bishops and knights.
    void ListFreeWhiteFigures(TSquareList64& list);
    // Its black twin, judged by the set-up's blocked-figure tests.
    void ListFreeBlackFigures(TSquareList64& list);
    // Every knight jump square on the board holds a black piece other than the king.
    bool IsBlackKnightBoxedIn(int8_t file, int8_t rank) const;
    // Blocked-black-figure tests of the set-up (heuristics/blocked_black_figure_tests.cpp).
    // The line record collects the white pieces that refute the squares tried.
    bool IsBlackRookBlocked(int8_t file, int8_t rank, uint8_t& escapeCount, TSquareList& lineRecord);
    bool IsBlackBishopBlocked(int8_t file, int8_t rank, uint8_t& escapeCount, TSquareList& lineRecord,
                              uint8_t captureFlag);
    bool IsBlackQueenBlocked(int8_t file, int8_t rank, TSquareList& visited, TSquareList& lineRecord);
    bool HasBlackBishopFarEscape(int8_t file, int8_t rank, int8_t refFile, int8_t refRank, uint8_t captureFlag,
                                 TSquareList& lineRecord);
    bool IsBlackFigureBlocked(uint8_t square, uint8_t allowKing, uint8_t deep);
    bool IsBlackRookSurroundedByOwnPieces(int8_t file, int8_t rank, uint8_t& escapeCount, TSquareList& lineRecord,
                                          uint8_t allowKing, uint8_t deep);
    bool IsBlackQueenSurroundedByOwnPieces(int8_t file, int8_t rank, TSquareList& visited, TSquareList& lineRecord,
                                           uint8_t allowKing, uint8_t deep);
    bool IsBlackBishopSurroundedByOwnPieces(int8_t file, int8_t rank, uint8_t& escapeCount, TSquareList& lineRecord,
                                            uint8_t allowKing, uint8_t pawnFlag, uint8_t deep, uint8_t captureFlag);
    // The black piece on the square has a one-step move that keeps its king out of a pin.
    bool CanBlackPieceStep(uint8_t square);
    // A neighbouring black piece on one of the officer's lines can make room for it.
    bool HasMovableBlackBlocker(uint8_t square);
    bool CanBlackOfficerBeUnblocked(const uint8_t*, uint8_t square) {
        return HasMovableBlackBlocker(square);
    }
    // White pieces held in place (heuristics/white_pieces_held_in_place.cpp).
    bool AreWhitePiecesBlockedByBlackPawns();
    bool IsWhiteOfficerImmobile(uint8_t square);
    uint8_t CountImmobileWhiteFigures();
    uint8_t IsWhitePieceMobile(int8_t file, int8_t rank); // 0 held
    // 0 when a black pawn in front holds the piece and a watched figure or a
    // defending black officer that can move keeps it there; otherwise
    // nonzero exactly when the piece can move.
    uint8_t IsWhitePieceHeldByBlackPawn(int8_t file, int8_t rank);
    bool IsSquareHeldByBlackPawnOrBishop(int8_t file, int8_t rank);
    bool CanUnpinnedWhitePawnTakeOn(uint8_t square) const;
    bool CanWhiteBishopReachSquareFromBelow(int8_t file, int8_t rank) const;
    // A black officer defends the square, directly or through defending black pawns.
    bool IsDefendedByBlackOfficerChain(int8_t file, int8_t rank) const;
    // Under SH_DONTLETFIGUREUNBLOCK a watched figure attacks the square.
    bool DoesWatchedFigureGuardSquare(uint8_t square);
    // Blocked black figures: the seed of the watched list and, at the root,
    // the per-kind summary (heuristics/blocked_black_figure_analysis.cpp).
    // `blocked` is a 64-byte flag map.
    uint8_t FindBlockedBlackFigures(TSquareList& outList, uint8_t flag); // at most 8 squares
    bool IsGuardedByBlockedBlackFigure(int8_t file, int8_t rank, const uint8_t* blocked) const;
    bool IsBlackFigureShieldingKeyLine(int8_t file, int8_t rank) const;
    bool IsBlackRookBoxedIn(int8_t file, int8_t rank) const;
    // Appends the destinations of the black piece's moves (White passes or
    // evades first when it is to move).
    TSquareList64& ListBlackPieceDestinations(TSquareList64& out, uint8_t square);
    bool FindForcingWhiteLine(TChessMove& out);
    uint8_t FindBlockedBlackFiguresAfterReply(const TChessMove& reply);
    // Additional watched figures (heuristics/additional_watched_figures.cpp).
    void ChooseAdditionalWatchedFigures(const uint8_t* listed, uint8_t listedCount);
    bool IsPawnBetween(int8_t file1, int8_t rank1, int8_t file2, int8_t rank2) const;
    bool CanBlackFigureReachGuardedSquare(uint8_t square);
    // Late rules and closing work of the start-position analysis
    // (heuristics/late_analysis_rules.cpp).
    void ApplyLateRules(struct THeuristicAnalysisRun& q);
    void ApplyClosingRules(struct THeuristicAnalysisRun& q);
    uint8_t WatchBlackOfficers();
    uint8_t WatchBlackPawns();
    bool IsCornerInnerSquareFree();
    bool IsStrictExtendedEdgeCase();
    // Squares next to the black king from which a white rook is the first
    // piece seen along the rank or file (heuristics/king_neighbour_rook_lines.cpp).
    uint8_t CountKingNeighboursOnWhiteRookLines();
    // Services of the late rules; the thin ones answer constants in their
    // owners' files.
    uint8_t DetectQueenAgainstPawnShield();
    bool TestPromotedQueenMaterialCase();
    bool TestPromotedQueenPawnCase();
    bool TestWhiteQueenLines();
    bool CanWhiteKingMarchToBlackKing(uint8_t flag);
    void ApplyBlockadeAndTriangleRules(uint8_t seaSnakeCount, struct TProbeCache* cache);
    bool DetectBlackPawnBarrier();
    TChessboard* FindKeyMovePosition();
    void RemoveSeaSnakeSquaresFromWatchedList();
    void TuneAssertBlackKingSurrounded();
    // Every move of the black officer on the square is answered at once by
    // White; the answering pieces go to `held`, the kind of the strongest
    // answer needed raises *pAnswerKind (0 mate, 1 quick mate, 2 capture)
    // (held_figures.cpp).
    bool IsBlackFigureHeldByWhite(uint8_t square, uint8_t unused, TSquareList& held, TSquareList& mateSquares,
                                  TSquareList& pawnBackedSquares, uint8_t* pAnswerKind);
    // White to move, the mating move played: the white pieces that alone
    // guard a square next to the black king join the list.
    uint8_t RecordSingleGuardsAfterMate(TSquareList& list, TChessMove mating);
    // Terminal tests of the key-square searches (key_square_terminal_tests.cpp).
    bool CanBlackPawnAttackSquareNextMove(uint8_t square) const;
    bool ShouldExtendKeySquareSearch();
    bool IsKeySquareExtensionCase() { return ShouldExtendKeySquareSearch(); }
    bool DoesBlackRookStayCapturable(uint8_t rookSquare);
    bool IsQuickWinAfterWhiteMove();
    bool IsKeySquareCheckMateInTwo();
    // Deepens the queen-against-rooks search move by move; the number of
    // moves of the first success (its move in `out`), 0 when none.
    uint16_t FindRookWinningMoveIterative(TChessMove* out, uint16_t maxMoves);

    // ---- Heuristic predicates, part A: moves onto a square, interposers, blockades, pins and watched
    //      figures (heuristics/black_moves_to_square.cpp, square_neighbourhood_tests.cpp,
    //      pinning_white_moves.cpp, watched_figure_unblocking.cpp, single_black_defence.cpp,
    //      forcing_white_moves.cpp) ----
    uint8_t GenerateLegalBlackMovesToSquare(uint8_t target, TChessMove* moves);
    uint8_t ListWhiteInterposersForSquare(int8_t file, int8_t rank, uint8_t* pairs) const;
    uint8_t GenerateBlackKnightCheckingMoves(int8_t file, int8_t rank, TChessMove* moves) const;
    // The knight-cover test's name for it.
    uint8_t ListKnightCheckingMovesFrom(int8_t file, int8_t rank, TChessMove* moves) const {
        return GenerateBlackKnightCheckingMoves(file, rank, moves);
    }
    bool AreKnightSquaresHeldByBlack(int8_t file, int8_t rank, uint8_t allowKing) const;
    uint8_t CountOrthogonalStepsOfPiece(uint8_t square) const;
    uint8_t CountDiagonalStepsOfPiece(uint8_t square) const;
    // The rim-leaving test's name for it.
    uint8_t CountOpenDiagonalNeighbours(uint8_t square) const {
        return CountDiagonalStepsOfPiece(square);
    }
    uint8_t CountBlackPawnsOnLowRanks(uint8_t highestRank) const;
    uint8_t GenerateWhiteMovesPinningBlackPiece(TChessMove* moves, int8_t file, int8_t rank);
    uint8_t GenerateWhiteMovesPinningBlackPieceScanning(TChessMove* moves, int8_t file, int8_t rank);
    // The stalemate probe's names for the two forms.
    uint8_t GenerateWhitePinningMovesByPieceList(TChessMove* moves, int8_t file, int8_t rank) {
        return GenerateWhiteMovesPinningBlackPiece(moves, file, rank);
    }
    uint8_t GenerateWhitePinningMoves(TChessMove* moves, int8_t file, int8_t rank) {
        return GenerateWhiteMovesPinningBlackPieceScanning(moves, file, rank);
    }
    // 0: the black move frees no watched figure; 1: by one square; 2: by an open line.
    uint8_t DoesMoveUnblockWatchedFigure(uint8_t from, uint8_t to) const;
    // Black to move: exactly one reply is not refuted; it is written to `out`
    // (heuristics/single_black_defence.cpp).
    bool HasSingleBlackDefence(TChessMove* out);
    bool HasSingleBlackReplyAgainstMateInOne(TChessMove* out);
    bool HasSingleBlackDefenceQuick(TChessMove* out) {
        return HasSingleBlackReplyAgainstMateInOne(out);
    }
    // Black to move, not in check: exactly one legal move of a piece
    // (board/single_legal_move.cpp).
    bool HasBlackExactlyOneLegalMove();
    // The square of the first white queen, else rook, else bishop or knight
    // that Black can win at once; 255 when none (search/heavy_piece_en_prise.cpp).
    uint8_t FindWhiteHeavyPieceEnPrise();
    // A white piece that can legally step onto the square (its square in *out).
    bool FindLegalWhiteMoverToSquare(int8_t file, int8_t rank, uint8_t* out);
    // The white piece on the square alone keeps a black 2nd-rank pawn from
    // promoting (search/heavy_piece_en_prise.cpp).
    bool DoesPieceStopBlackPromotion(uint8_t square);
    // White to move: checks, moves leaving Black one legal reply, mate
    // threats and squeezes (heuristics/forcing_white_moves.cpp).
    uint8_t ListForcingWhiteMoves(uint8_t unused, TChessMove* moves);
    uint8_t GenerateForcingWhiteMoves(uint8_t unused, TChessMove* moves) {
        return ListForcingWhiteMoves(unused, moves);
    }
    // White's moves that carry a mate threat or squeeze Black; whether one of
    // them leaves the moved piece (or the checker) safe from capture.
    uint8_t ListWhiteThreatMoves(uint8_t unused, TChessMove* moves);
    bool HasWhiteSafeThreatMove();
    // The set-up and figure predicates' name for it.
    bool HasWhiteSafeThreat() { return HasWhiteSafeThreatMove(); }

    // ---- Heuristic predicates, part B (heuristics/) ----
    // After a black move: White can simply win the piece that moved (not the
    // king) by the attacker and defender counts (heuristics/winnable_last_moved_piece.cpp).
    bool IsLastMovedPieceWinnable() const;
    uint8_t GenerateWhitePawnCapturesOfChecker(int8_t file, int8_t rank, TChessMove* moves);
    // The pawn capture generator's name for it.
    uint8_t GenerateWhitePawnCaptureEvasions(int8_t file, int8_t rank, TChessMove* moves) {
        return GenerateWhitePawnCapturesOfChecker(file, rank, moves);
    }
    uint8_t GenerateBlackKingMovesOffLineToWhiteKing(int8_t file, int8_t rank, TChessMove* moves) const;
    uint8_t GenerateBlackPawnMovesOffLineToWhiteKing(int8_t file, int8_t rank, TChessMove* moves) const;
    uint8_t CountBlackPawnsAroundBlackKing() const;
    bool IsBlackBlockedWithoutWhiteQueen(bool bStrict);
    uint8_t FindWhiteMoveWithRepetitionReplies(TChessMove* moves);
    bool TryWhiteMoveAsMateInOne(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank);
    bool TryWhiteRookMoveAsMateInOne(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank);
    bool TryWhiteBishopMoveAsMateInOne(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank);
    bool TryWhiteKnightMoveAsMateInOne(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank);
    // The mate-in-one search's names for the same storing tests.
    bool FindMateAt(int8_t ff, int8_t fr, int8_t tf, int8_t tr) { return TryWhiteMoveAsMateInOne(ff, fr, tf, tr); }
    bool FindRookCheckMate(int8_t ff, int8_t fr, int8_t tf, int8_t tr) { return TryWhiteRookMoveAsMateInOne(ff, fr, tf, tr); }
    bool FindBishopCheckMate(int8_t ff, int8_t fr, int8_t tf, int8_t tr) {
        return TryWhiteBishopMoveAsMateInOne(ff, fr, tf, tr);
    }
    bool FindKnightCheckMate(int8_t ff, int8_t fr, int8_t tf, int8_t tr) {
        return TryWhiteKnightMoveAsMateInOne(ff, fr, tf, tr);
    }

    // ---- Heuristic predicates, part B: piece steps, attacker finders, lines to the black king, pawn boxes
    //      and the white king's safe squares (heuristics/pin_safe_steps.cpp, white_attacker_finders.cpp,
    //      black_king_lines.cpp, blocked_pawn_boxes.cpp, white_king_route_squares.cpp) ----
    // One pin-safe step of the black rook or bishop (or that part of a queen).
    bool CanBlackRookMove(int8_t file, int8_t rank) const;
    bool CanBlackBishopMove(int8_t file, int8_t rank) const;
    // Every square the piece could step to holds a black piece (no pin or attack test).
    bool IsBlackPieceBoxedIn(int8_t file, int8_t rank) const;
    // The squares the piece reaches or guards, own men included; pinned lines left out.
    void ListSquaresReachedByPiece(uint8_t square, TSquareList& list) const;
    // The first white attacker in pawn, knight, diagonal, line order; +64 when pinned.
    bool FindFirstWhiteAttackerExceptKing(int8_t file, int8_t rank, uint8_t* out) const;
    bool FindWhiteAttackerExceptKingMarkingPins(int8_t file, int8_t rank, uint8_t* out) const {
        return FindFirstWhiteAttackerExceptKing(file, rank, out);
    }
    // The code of the cheapest unpinned white attacker other than the king, 0 none.
    uint8_t GetCheapestWhiteAttackerPiece(int8_t file, int8_t rank) const;
    uint8_t GetCheapestWhiteAttacker(int8_t file, int8_t rank) const {
        return GetCheapestWhiteAttackerPiece(file, rank);
    }
    bool IsSquareAttackedByWhiteExceptKing(int8_t file, int8_t rank) const;
    bool DoesLastMoveAttackBlackQueen() const;
    // The white slider on the square pins a black piece that cannot move along the pin.
    bool DoesWhiteSliderPinBlackPiece(uint8_t square) const;
    // The white line piece on the square holds a black piece on its line to the
    // black king that cannot move along that line.
    bool DoesPiecePinBlackPieceToKing(uint8_t square) const;
    // White rooks and queens bearing on the ranks and files next to the black king.
    uint8_t CountWhiteLinesNextToBlackKing() const;
    // Some white rook or queen passes that line test.
    bool HasWhiteHeavyPieceOnBlackKingLines() const;
    // Legal rook and queen moves onto a file between `file` and the black king's, safe from capture.
    uint8_t ListWhiteHeavyMovesCuttingOffKing(int8_t file, TChessMove* moves);
    // Bishops and rooks that blocked white pawns shut in for good.
    bool IsWhiteBishopBoxedByBlockedPawns(uint8_t square) const;
    bool IsWhiteBishopShutInByBlockedPawns(uint8_t square) const {
        return IsWhiteBishopBoxedByBlockedPawns(square);
    }
    bool IsWhiteRookShutInByBlockedPawns(uint8_t square);
    // Black's moves toward the square of pieces free to make them, the piece on
    // `excluded` left out (room for kMaxMoves).
    uint8_t ListBlackMovesApproachingSquare(int8_t file, int8_t rank, TChessMove* moves, uint8_t excluded = kNoSquare);
    uint8_t ListBlackMovesToGuardSquare(int8_t file, int8_t rank, TChessMove* moves) {
        return ListBlackMovesApproachingSquare(file, rank, moves);
    }
    // The black move leaves the promotion square in front of the white pawn unguarded.
    bool DoesBlackMoveAbandonPromotionSquare(const TChessMove& move, uint8_t pawnSquare);
    bool DoesBlackMoveFreePromotionSquare(const TChessMove& move, uint8_t pawnSquare) {
        return DoesBlackMoveAbandonPromotionSquare(move, pawnSquare);
    }
    // First step of the white king's route to the black king over the squares
    // it may safely use; 255 when there is no route.
    uint8_t GetWhiteKingRouteStepOverSafeSquares();
    uint8_t GetStrictWhiteKingRouteStep() { return GetWhiteKingRouteStepOverSafeSquares(); }
    // The empty eighth-rank square in front of a white pawn has, with the pawn
    // lifted, no other white guard and exactly one black attacker.
    bool IsPromotionSquareLostToBlack(uint8_t square);

    // ---- Heuristic predicates, part B: room to move, trapped pieces and the quicker-mate driver
    //      services (heuristics/black_piece_room.cpp, trapped_white_pieces.cpp,
    //      mate_search_driver_services.cpp) ----
    // Static tests whether one black piece has room to move (pins honoured).
    bool CanBlackPieceOnSquareMove(int8_t file, int8_t rank);
    bool CanBlackKnightMove(int8_t file, int8_t rank);
    bool HasBlackRookRoom(int8_t file, int8_t rank);
    bool HasBlackBishopRoom(int8_t file, int8_t rank);
    bool HasBlackQueenRoom(int8_t file, int8_t rank);
    bool HasRookRoomBeyondNeighbour(int8_t file, int8_t rank, int8_t nFile, int8_t nRank);
    bool HasBishopRoomBeyondNeighbour(int8_t file, int8_t rank, int8_t nFile, int8_t nRank);
    bool HasQueenRoomBeyondNeighbour(int8_t file, int8_t rank, int8_t nFile, int8_t nRank);
    bool HasNonBlackNeighbourSquare(int8_t file, int8_t rank) const;
    // White pieces shut in by pawns for good.
    bool IsSquarePawnBlocked(int8_t file, int8_t rank);
    bool IsSquarePawnBlockedForBishop(int8_t file, int8_t rank) {
        return IsSquarePawnBlocked(file, rank);
    }
    bool AreAllNeighbourSquaresPawnBlocked(uint8_t square);
    bool IsWhiteQueenTrappedByPawns(uint8_t square);
    bool IsWhiteRookTrappedByPawns(uint8_t square);
    bool CanBlackPawnRunFree(int8_t file, int8_t rank);
    // White to move: mate within `depth` plies, a line in which the tracked
    // black piece reaches the target square counting as won (255: none).
    bool FindMateWithTrackedPiece(uint16_t depth, uint8_t tracked, uint8_t target);
    // The sea-snake mate search's name for its step.
    bool FindSeaSnakeMateStep(uint16_t depth, uint8_t tracked, uint8_t target) {
        return FindMateWithTrackedPiece(depth, tracked, target);
    }
    // The queen promotions of the white pawn on the 7th-rank square (0 to 3).
    uint8_t GenerateWhitePawnQueenPromotions(TChessMove* moves, uint8_t square);
    void CollectInnerSquaresOfPiece(TSquareList64& list, uint8_t code) const;
    // Path costs towards the black king; 8 marks an obstacle that stays.
    uint8_t GetPathCostFromBlackKingZone(int8_t file, int8_t rank) const;
    uint8_t CountPathObstaclesToBlackKing(int8_t file, int8_t rank) const {
        return GetPathCostFromBlackKingZone(file, rank);
    }
    uint8_t GetLineObstacleCost(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) const;
    bool IsSquareNearBlackKingReachable(int8_t file, int8_t rank) const;
    bool IsNearBlackKingFileOrRank(int8_t file, int8_t rank) const {
        return IsSquareNearBlackKingReachable(file, rank);
    }
    // Black to move, not in check: after a black pass White mates within four moves.
    bool DoesWhiteThreatenMateInFour();
    bool HasMateInFourAfterBlackPass() { return DoesWhiteThreatenMateInFour(); }

    // ---- Heuristic predicates, part B: winnable pieces and sound black moves
    //      (heuristics/sound_black_moves.cpp) ----
    // The black piece on the square has a move that keeps its material and
    // allows no mate in one; the flag keeps captures and sideways pawn moves only.
    bool HasBlackPieceSoundMove(uint8_t square, bool capturesOnly);
    bool HasBlackPieceSoundMoveKeepingPiece(uint8_t square, bool capturesOnly);
    bool HasBlackPieceSoundMovePawnSafe(uint8_t square, bool capturesOnly);
    bool HasBlackPieceSoundMoveOrCounterplay(uint8_t square, bool capturesOnly);
    bool HasBlackPieceSoundMoveLenient(uint8_t square);
    uint8_t CanBlackPieceMoveSoundly(uint8_t square); // 0 or 1
    uint8_t HasBlackLegalMove();                      // 0 or 1
    bool HasBlackSoundReply() { return HasBlackLegalMove() != 0; }
    uint8_t CountBlackPiecesWithSoundMove();
    // White to move: after every white move Black keeps a flight, a move
    // against the mate in one, or an immediate capture.
    bool DoesBlackKeepCounterplayAfterEveryWhiteMove();

    // ---- Heuristic predicates, part B: material searches near the edge
    //      (heuristics/material_exchange_estimates.cpp) ----
    // As CanWhiteWinMaterial, but a white gain must exceed one unit, and at
    // the last white ply a black king kept within `edge` of the edge hands the
    // verdict to the leaf test; after a gain of two the node filter's
    // CanWhiteGainMaterial goes on.
    bool CanWhiteWinMaterialNearEdge(uint8_t plies, int16_t target, int16_t balance, int8_t edge);
    // Black to move: every reply leaves White a safe capture of an officer.
    bool CanWhiteWinMaterialLeaf();
    bool CanBlackKingBeMatedNearEdge() { return CanWhiteWinMaterialLeaf(); }
    bool CanWhiteTakeBlackOfficerSafely();

    // ---- Heuristic predicates, part B: blocked black pieces (heuristics/blocked_black_pieces.cpp) ----
    // No black piece but the king could move; the strict form looks past
    // white pieces in front of the pawns. The scratch list is the caller's.
    bool AreBlackPiecesBlocked(TSquareList& scratch) const;
    bool AreBlackPiecesBlockedStrict(TSquareList& scratch) const;
    bool IsBlackPawnPathBlocked(int8_t file, int8_t rank) const;
    // Every black officer in `squares` is walled in and cannot be freed.
    bool AreBlackOfficersBlocked(const uint8_t* squares, TSquareList& scratch);
    // 0 or 1: Black is walled in and White's men are held, with the queen
    // lifted, or with no queen while a pawn is about to become one.
    uint8_t IsBlackBlockedWithoutWhiteQueenOrPromotion(bool bStrict);
    // Black figures of each kind among the watched ones that are still blocked.
    uint8_t CountBlockedBlackQueens();
    uint8_t CountBlockedBlackRooks();
    uint8_t CountBlockedBlackBishops();
    uint8_t CountBlockedBlackKnights();

    // ---- Heuristic predicates, part A: pawn-structure walks (heuristics/black_pawn_chain_walk.cpp,
    // heuristics/square_region_around.cpp) ----
    // The top level of the black pawn walk. It shares its body with
    // TraceBlackPawnCaptureChainFrom, whose rules differ for a white piece
    // beside the path and a pinned boxed-in attacker of a white pawn there.
    bool TraceBlackPawnCaptureChain(int8_t file, int8_t rank, const TSquareList& known, TSquareList& held,
                                    uint8_t& rook, int8_t rookTest, bool skipFirstRank);
    // The walk's second copy, asked for a white pawn beside the path: the
    // top level's arguments and rules.
    template <int Copy>
    bool TraceBlackPawnCaptureChain(int8_t file, int8_t rank, const TSquareList& known, TSquareList& held,
                                    uint8_t& rook, int8_t rookTest, bool skipFirstRank) {
        static_assert(Copy == 2);
        return TraceBlackPawnCaptureChain(file, rank, known, held, rook, rookTest, skipFirstRank);
    }
    // Adds (file, rank) to the set and runs the region walk for its open
    // neighbours: 0 a region cannot be covered, 2 one needed covering, else 1.
    uint8_t TestSquareRegionAround(int8_t file, int8_t rank, TSquareList& set, TSquareList& used, TSquareList& cover,
                                   const TSquareList64& extra);

    // ---- Precalculated endgame data (precalc/) ----
    uint64_t GetPositionTypeCode() const;
    // Register type of the position: the ordinary code for up to five men,
    // else the custom code of a blockade (fixed and pawn lists filled), else 0.
    uint64_t GetRegisterTypeCode(TSquareList64& fixed, TSquareList64& pawns) const;
    uint64_t GetPrecalcPositionType(TSquareList64& fixed, TSquareList64& pawns) const {
        return GetRegisterTypeCode(fixed, pawns);
    }
    // The same for a position inside the search (no root-only tests).
    uint64_t GetRegisterTypeCodeAtNode(TSquareList64& fixed, TSquareList64& pawns) const;
    uint64_t GetCustomPositionTypeCode(const TSquareList64& fixed, const TSquareList64& pawns) const;
    // Rank 0..6 of the highest square a free black pawn may stand on; the top
    // is recorded in `tops`, which also keeps two pawns of a file apart.
    uint8_t GetBlackPawnRangeTop(uint8_t square, const TSquareList64& fixed, TSquareList64& tops) const;
    std::string BuildPositionTypeString() const;
    std::string BuildCustomPositionTypeString(const TSquareList64& fixed, bool bOmitPawnRanges) const;
    std::string GetPositionTypeString() const;

    // ---- Start analysis: endgame stage, safe mode, single-queen pattern and mobility balance
    //      (heuristics/endgame_heuristics.cpp, safe_mode_detection.cpp, queen_guarded_squares.cpp,
    //      mobility_balance.cpp) ----
    // The classification word of the few-men path; on the many-men path only
    // its effects on the position, the context and the problem count.
    uint16_t AnalyseEndgameHeuristics(bool bFewMen, bool bKeep800, TProbeCache* pCache);
    // Black men next to the black king: none in a corner, fewer than 2 on the
    // edge, fewer than 4 elsewhere.
    bool TestBlackKingNeighbours() const;
    // Safe mode (quick mode off) for positions with few mobile men; both set
    // the problem's m_bSafeMode when they answer true.
    bool ShouldForceSafeMode(bool bSeaSnake, TProbeCache* pReleaseCache);
    bool ForceSafeModeForSingleWhiteMan();
    bool SetSafeModeForSingleWhiteMan() { return ForceSafeModeForSingleWhiteMan(); }
    bool HasPlainMateInTwo();
    // Flood over the bishop's diagonals; the visited list may be null.
    bool IsBlackBishopCagedByWhitePawns(uint8_t square, TSquareList64* pVisited);
    // Squares that only the white queen controls, in the mating shape.
    bool IsQueenGuardedSquare(int8_t file, int8_t rank) const;
    bool IsKeySquareFarFromWhiteKing(uint32_t key) const;
    // Line-of-sight scores weighted toward the black king.
    uint16_t SumWhiteStraightScope(int8_t file, int8_t rank) const;
    uint16_t SumBlackStraightScope(int8_t file, int8_t rank) const;
    uint16_t SumWhiteDiagonalScope(int8_t file, int8_t rank) const;
    uint16_t SumBlackDiagonalScope(int8_t file, int8_t rank) const;
    uint16_t WhiteMobilityScore() const;
    uint16_t BlackMobilityScore();
    bool IsWhiteMobilityDominant();
    // Services of other parts of the set-up the stages above call.
    bool TryHeuristicSet(uint32_t set, TProbeCache* pCache, uint8_t plyBound);
    bool ProbeHeuristicSet(uint32_t set, TProbeCache* pCache, uint8_t plyBound) {
        return TryHeuristicSet(set, pCache, plyBound);
    }
    bool TryKeepKingOnTheEdge(uint8_t dontLetKingMove, uint8_t exceptions, uint8_t withPromotedQueenRule,
                              TProbeCache* pCache);
    uint8_t ReleaseUnneededWatchedFigures(uint8_t index, TProbeCache* pCache);
    uint8_t ProbeWatchedFigures(uint8_t index, TProbeCache* pCache) {
        return ReleaseUnneededWatchedFigures(index, pCache);
    }
    bool ProbeKeepKingOnTheEdge(uint8_t dontLetKingMove, uint8_t exceptions,
                                uint8_t withPromotedQueenRule, TProbeCache* pCache) {
        return TryKeepKingOnTheEdge(dontLetKingMove, exceptions, withPromotedQueenRule, pCache);
    }
    uint8_t HasLooseBlackOfficer(uint8_t flag);

    // ---- Positions owning a search context (search/) ----
    // Empties the position; with the flag it gets a new context of its own.
    void ResetWithContext(bool bWithContext);
    // Copies the source and gives the copy a clone of the source's context.
    void CopyWithClonedContext(const TChessboard& source);
    // Frees the owned context (its stack first) and clears m_pContext.
    void FreeSearchContext();
    // Text of the move that produced the position, in long notation.
    void LastMoveToText(std::string& out) const;
    // The move together with its text.
    void GetLastMoveText(TChessMove& outMove, std::string& outText) const;

    // ---- Position services: eligibility filters, move scoring and promotion tests (board/) ----
    // Root filter of SH_SEASNAKE: an empty move set allows every move.
    bool IsSeaSnakeMoveAllowed(TChessMove move) const;
    // Keeps the entries of an attacker list whose square holds a white rook.
    static void KeepWhiteRookEntries(const uint8_t* squares, uint8_t* list, uint8_t& count);
    bool IsDeepFindForcedMateLevel() const;
    // Score every move on a stack copy (127 refused), sort ascending and
    // return the number of legal moves.
    uint8_t ScoreAndSortWhiteMoves(uint8_t count, TChessMove* moves);
    uint8_t ScoreAndSortWhiteMovesForMate(TChessMove* moves, uint8_t count);
    bool CanWhitePawnPromoteSafely();
    bool IsWhitePawnUnstoppable(uint8_t square) const;
    bool HasUnstoppableWhitePawn() const;
    bool IsBlackPawnUnstoppable(uint8_t square) const;
    uint8_t FindUnstoppableBlackPawn() const; // 255 none
    bool DoesWhiteKingEscortPawn(int8_t file, int8_t rank) const;
    bool DoesWhiteKingMoveReleaseBlackPawn(uint8_t square);
    bool HasSafeWhitePromotion();
    bool HasWhiteNewQueenOrSafePromotion(int unused);
    bool HasWhiteJustPromotedOrSafePromotion();
    // Heuristic predicates used above.
    bool HasMateInOneAfterBlackPass();
    uint8_t GetBestBlackPromotionGain();

    // ---- Position services: make-move safety and the light white make-move (board/) ----
    // Called after the board is updated for `move` (byte 3 = 1 for en
    // passant); the mover is the colour on the arrival square. Not for king
    // moves, whose arrival square needs the full attack test.
    bool IsOwnKingSafeAfterMove(const TChessMove& move) const;
    // Writes the opponent's checker byte (255 none, 64 double check).
    void ComputeCheckerAfterMove(const TChessMove& move);
    // The precalculated-data decision after a capture or promotion, on the
    // recorded move.
    void DecidePrecalculatedDataFlag() { UpdatePrecalculatedDataFlag(m_move); }
    // White's move on a copy for the GUI side: restriction mode kept, no
    // heuristics, registers or precalculated data. False: refused.
    bool MakeWhiteMoveRestrictedOutsideSearch(TChessMove& move);
    // The window's name for it (the move list's one-ply move).
    bool IsMoveAllowedByRestrictionMode(TChessMove& move) { return MakeWhiteMoveRestrictedOutsideSearch(move); }

    // ---- Position services: make-moves outside the search (board/) ----
    // On a copy of the position before the move (m_pParent set to it): the
    // search's make-moves without their pruning refusals. 1 / true made;
    // 0 / false refused, the copy is then partly changed and discarded.
    uint8_t MakeWhiteMoveOutsideSearch(TChessMove& move);
    bool MakeBlackMoveOutsideSearch(TChessMove& move, uint8_t nUnused = 0);
    // Black's move of the variant replay: as above, but the wrong-bishop flag
    // is never touched and the precalculated data are decided only by the
    // single-queen pattern. 1 made, 0 refused.
    uint8_t MakeBlackMoveForVariantReplay(TChessMove& move);
    // Black has taken `captured` on `captureSquare`: its count goes down and
    // the first three losses are recorded in the context. Its count index.
    int CountWhiteLoss(uint8_t captured, uint8_t captureSquare);
    // The piece-square cache after that loss: rebuilt when it was not valid
    // (and still can be), else the taken piece's entry dropped.
    void DropTakenWhitePieceSquare(uint8_t captured, uint8_t to, int index);

private:
    // The body of both black make-moves above; the switch runs the wrong-bishop
    // and precalculated-data step after captures and promotions.
    bool MakeBlackMoveOutside(TChessMove& move, bool bEndingStep);

public:

    // ---- Position services: mating moves proven by the registers (board/register_mate_moves.cpp) ----
    // Black to move: 1 every reply is proven lost within the bound (0 or -1:
    // the plies left after the reply) by the temporary register, the
    // mate-in-one test or the precalculated data; 0 a reply escapes or Black
    // is stalemated; 255 undecided.
    uint8_t AreAllBlackRepliesMated(uint16_t plyBound);
    // White to move: the first move that mates at once or after which every
    // reply is proven lost within bound - 2 (bound 0: the plies left); a null
    // move (0, 0) when none.
    void FindRegisterMateMove(TChessMove& outMove, uint16_t plyBound);
    void FindMateMoveByPrecalculatedData(TChessMove& outMove, uint16_t plies) {
        FindRegisterMateMove(outMove, plies);
    }
    // As above with the plies left, only when the register knows this
    // position as a mate. Without a list the first move (or a null move);
    // with one every such move is appended, the count stored and the first
    // written to outMove (left as it was when none is found).
    void FindRegisterMateMoves(TChessMove& outMove, std::vector<TChessMove>* pList = nullptr,
                               uint8_t* pCount = nullptr);
    // The window's register stage's name for it.
    void FindRegisterMatingMoves(TChessMove& outMove, std::vector<TChessMove>* pList = nullptr,
                                 uint8_t* pCount = nullptr) {
        FindRegisterMateMoves(outMove, pList, pCount);
    }

    // ---- Position services: mate and pin tests of the evaluation (board/evaluation_mate_tests.cpp) ----
    // White to move mates within two moves: every move and reply tried, no
    // register asked or filled.
    bool HasMateInTwoByTrial();
    // The material verdicts' name for it (mate in two).
    bool HasMateInTwoForEndgame() { return HasMateInTwoByTrial(); }
    // The black piece that the white line piece on `square` pins against the
    // black king, or 0 (a pinned piece never stands on a1); a pawn counts.
    uint8_t FindBlackPiecePinnedBy(uint8_t square) const;

    // ---- Position services: checks and king zone (board/) ----
    bool CanBlackGiveCheck();
    bool CanWhiteGiveCheck();
    bool CanBlackPieceGiveDirectCheck();
    bool CanWhiteQueenGiveCheck(uint8_t square) const;
    bool DoesBlackEnPassantUnmaskWhiteKing(int8_t file, int8_t rank);
    bool DoesWhiteEnPassantUnmaskBlackKing(int8_t file, int8_t rank);
    bool CanBlackGiveCheckInCheck();
    bool CanWhiteGiveCheckInCheck();
    // Takes the piece off with its count (the piece-square table kept right);
    // returns its code for PutPiece.
    uint8_t LiftPiece(uint8_t square);
    uint8_t CountBlackKingFlightSquares() const;
    uint8_t ListBlackKingFlightSquares() const;
    // The black king's flight squares were it on (file, rank), itself lifted.
    uint8_t CountBlackKingFlightSquaresAt(int8_t file, int8_t rank);
    uint8_t CountBlackKingFlightSquaresAtWithoutPiece(int8_t file, int8_t rank, uint8_t square);
    uint8_t CountBlackKingFlightSquaresAfterMove(const TChessMove& move) const;
    uint8_t GetMaxBlackKingFlightSquaresAfterReply();
    uint8_t MaxBlackKingFlightsAfterReply() { return GetMaxBlackKingFlightSquaresAfterReply(); }
    bool CanBlackKingReachSecondRing();
    bool HasBlackKingSecondStepFlight() { return CanBlackKingReachSecondRing(); }
    bool CanBlackKingReachOpenArea(uint8_t steps, int8_t file, int8_t rank);
    bool IsBlackKingNearOwnAdvancedPawn() const;
    uint8_t FindDiagonalNeighbourNextToBlackKing(uint8_t square) const;
    uint8_t GetBlackKingDistanceScore(int8_t file, int8_t rank) const;
    uint8_t CountListedSquaresNearBlackKing(const TSquareList& list) const;
    bool IsSquareNextToDoublyGuardedByQueen(int8_t file, int8_t rank) const;
    bool HasWhiteKingUnguardedNeighbour() const;
    // Heuristic-predicate services these tests use (heuristics/line_and_reach_tests.cpp).
    bool CanBlackPieceMoveOffLine(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep);
    bool HasWhitePieceMoveOffDirection(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep);
    uint8_t ListBlackPiecesReachingSquare(int8_t file, int8_t rank, uint8_t* pairs) const;
    uint8_t ListWhitePiecesReachingSquare(int8_t file, int8_t rank, uint8_t* pairs) const;
    bool CanBlackQueenGiveCheck(uint8_t square) const;

    // ---- Position services: post-move rules and per-node hooks (board/) ----
    // Post-move rules of the white node (search/post_move_rules.cpp): false
    // rejects White's move; called on the child, Black to move. pRule gets 0
    // or the SH_* bit of the rule that rejects it (for the search-tree log).
    bool ApplyPostMoveRules(uint32_t* pRule = nullptr);
    // The doubtful-mate test's name for the same rules: true when they reject.
    bool IsMateDoubtful() { return !ApplyPostMoveRules(); }
    // The same rules in the form of the drivers' admission test: 0 keeps the
    // move, else the SH_* bit of the rule that refuses it.
    uint32_t RefusingPostMoveRule();
    // Per-node hooks (search/node_hooks.cpp).
    bool IsRepetitionApartFromSquare() const;
    uint8_t CountUnwatchedBlackOfficers() const;
    bool AreBlackOfficersBlockedAfterCapture();
    bool CanAnyBlackOfficerMove();
    bool CanBlackRecapture(uint8_t square);
    // The quicker-mate probe of a black queen checking White from `square`:
    // White wins her; the lone-king-defence test measures from White's king
    // when `fromWhiteKing`, else from Black's.
    bool CanWinCheckingBlackQueen(uint8_t square, bool fromWhiteKing = false);
    // Services they call (board/rank_pins_and_mobility.cpp).
    uint8_t FindPinnedBlackPieceOnRank(uint8_t square) const; // 0 none
    bool CanBlackPieceMove(int8_t file, int8_t rank);
    bool CanBlackQueenStep(int8_t file, int8_t rank) const;
    // Heuristic predicates they call (the moved-piece test in heuristics/threat_and_en_prise_tests.cpp,
    // the black-king flight counts in heuristics/black_king_flight_counts.cpp, the officer counters in
    // heuristics/black_mobility_after_pass.cpp).
    bool IsMovedWhitePieceEnPrise();
    bool HasBlackKingMoreFlightsThan(uint8_t n);
    bool HasBlackKingMoreFlightsThanEdgeOnce(uint8_t n);
    uint8_t CountBlackKingFlightsWithPatterns(uint8_t limit, uint8_t mode);
    uint8_t CountBlackKingFlightsEdgeHalf(uint8_t limit, uint8_t mode);
    bool HasBlackKingCentralFlight();
    bool IsBlackKingNeighbourPieceHanging();
    bool CheckBlackPawnHistoryOnSquare(uint8_t square);

    // ---- Position services: solve status and white-move admission (board/) ----
    // Progress line of the position for the console (solver/solve_status.cpp).
    void FormatProgressLine(char* buffer, size_t size) const;
    // Rebuilds g_aProgressLine; the active set at the solve's root, else 0.
    uint32_t FillProgressLine() const;
    uint32_t BuildProgressLines() const { return FillProgressLine(); }
    // SH_ZUGZWANGTRIANGLES queen moves towards the box squares S1..S4 (255
    // none) of the context's record (solver/admission_test.cpp).
    uint8_t GetZugzwangTriangleQueenMoves(TChessMove* moves, const uint8_t* boxSquares);

    // ---- Mate search: the FindMate nodes and their satellites (search/) ----
    // Results are TMateResult bytes: 1..127 mate, 0 none, 255 doubtful,
    // 253 stopped or tainted. Mode 0 ordinary solving, 1 and 2 the search for
    // Black's defence. White node (search/white_node.cpp).
    template <int LogMoves, int Mode> uint8_t FindMateWhite(bool probeRegister);
    template <int LogMoves, int Mode> uint8_t TryEdgeKingFallback();
    template <int LogMoves, int Mode> bool ConfirmOneColorMate();
    // The white-to-move node's names for the two retries.
    template <int LogMoves, int Mode> uint8_t FindMateWhiteTightened() {
        return TryEdgeKingFallback<LogMoves, Mode>();
    }
    template <int LogMoves, int Mode> bool FindMateWhiteOneColourTest() {
        return ConfirmOneColorMate<LogMoves, Mode>();
    }
    // Black node and its wrappers that first hold the black king on the edge
    // (search/black_node.cpp): the fallback of mode 0, the relaxation of modes 1 and 2.
    template <int LogMoves, int Mode> uint8_t FindMateBlack();
    template <int LogMoves, int Mode> uint8_t FindMateBlackFallback();
    template <int LogMoves, int Mode> uint8_t FindMateBlackRelaxed();
    bool IsHeuristicsFallbackPosition();
    bool IsChildEdgeKingFallbackDue() { return IsHeuristicsFallbackPosition(); }
    uint8_t ProbeBlackNodeInRegisters();
    uint8_t ProbeBlackRepliesInRegisters(uint8_t) { return ProbeBlackNodeInRegisters(); }
    // Quicker-mate deepening and its probes (search/quicker_mate*.cpp).
    // Two rules keep the null-move probe out. The members of the ordinary
    // solving (the black node, the short drivers, the window's analyses, the
    // heuristics and cut-off tests) skip it while a cut-off test runs; with
    // ProbeByFlag (the automatic deepening, its probes, the dispatch of the
    // FindMate-in-n entries and the FindForcedMate blocks, mode 2) only the
    // context's no-probe flag does.
    template <int Cap, int Mode = 0, bool ProbeByFlag = (Mode != 0)> bool FindMateIterative();
    uint8_t FindQuickerMateAuto();
    // The member of a ply cap: 1-2 FindMateIterative<1>, 3-4 <3>, ... 17-18
    // <17>, 0xFFFF FindQuickerMateAuto; 0 and other caps none. The one
    // dispatch by cap, with the flag rule's members.
    bool FindMateIterativeByBound(uint16_t depth);
    // The same table as the black node chooses its member, with the ordinary
    // solving's members.
    bool FindMateIterativeMemberByBound(uint16_t depth);
    // The same dispatch under the names the FindForcedMate node blocks give
    // it; each block's quicker-mate step calls its own (ffm_search_node_impl.h).
    // The cap table runs nothing from 19 up, 0xFFFF included, where the shared
    // table runs FindQuickerMateAuto.
    bool FindMateIterativeByCap(uint16_t cap) { return cap != 0xFFFF && FindMateIterativeByBound(cap); }
    bool FindMateIterativeByPlies(uint16_t bound) { return FindMateIterativeByBound(bound); }
    bool FindQuickerMateByBound(uint16_t bound) { return FindMateIterativeByBound(bound); }
    bool FindMateIterativeByDepth(uint16_t depth) { return FindMateIterativeByBound(depth); }
    bool FindMateIterativeUpTo(uint16_t depth) { return FindMateIterativeByBound(depth); }
    uint8_t ProbePinnedRookNullMove(TChessMove* pMateMove);
    bool ProbeRookQueenQuickerMate();
    // The FindForcedMate node's probe at entry: the temporary register's code
    // for this position within `plies`, or 254 (unknown) when the root is too
    // short or `isEligible` refuses the key (ffm_search_node_impl.h).
    template <class TKeyTest> uint8_t ProbeTemporaryRegister(uint16_t plies, TKeyTest isEligible);
    // Fixed-depth mate tests and the recursive driver (search/).
    bool IsMateInThree();
    // White, with 4 or 5 plies left, mates within them; both forms (the
    // second asked after a black reply) probe and fill the temporary register
    // through IsMateInThree.
    template <int form = 1>
    bool IsMateWithinFivePlies() {
        return IsMateInThree();
    }
    bool IsMateInFour();
    bool FindMateInFour();
    bool IsMateInFourUnprobed() { return FindMateInFour(); }
    bool FindSeaSnakeMate(uint8_t trackedSquare, uint8_t homeSquare);
    uint8_t GenerateFFMCandidatesByLevel(TChessMove* moves, uint8_t count);
    bool FindMateInMovesRecursive(uint16_t n);
    uint8_t ProbeRegisterOrShortMate(uint16_t n);
    uint8_t ProbeQuickMateVerdict(uint16_t n) { return ProbeRegisterOrShortMate(n); }
    uint8_t GenerateFFMCandidatesForContext(TChessMove* moves, bool flag);
    uint8_t GenerateFFMCandidatesForKind(TChessMove* moves, bool flag) {
        return GenerateFFMCandidatesForContext(moves, flag);
    }

    // ---- Solve start, one-colour reduction and quick proof (solver/) ----
    // Turns the position into the root of a solve; throws ChessException for
    // a position that cannot start one. The material counts come from
    // pMaterial when given.
    void PrepareSolvingStart(uint16_t plies, bool bClearHeuristics, const TChessboard* pMaterial = nullptr);
    // One-colour play: takes the black bishop off the board when it cannot
    // take part; true when the position was reduced.
    bool ApplyOneColorReduction();
    // White to move: the first move that mates at once or after which every
    // black reply is proven lost (register, short tests, precalculated data);
    // a null move (0, 0) when none.
    TChessMove FindWhiteMoveIntoKnownMate(TChessMove* pOut);

    // ---- White-node satellites (search/white_node_satellites.cpp) ----
    // White to move: the black king has just stepped from an inner square onto
    // the edge in a minor-piece ending where it has no flight square; the node
    // then retries with the king held on the edge.
    bool IsEdgeKingFallbackDue() const;
    bool IsTightenedAttemptPosition() const { return IsEdgeKingFallbackDue(); }
    // White to move under SH_KEYWHITEFIGURE: the checks after which every
    // black reply either takes back its last move or returns to the square
    // it came from into a quick mate. Uses the two stack slots below.
    uint8_t CollectChecksForcingReturn(TChessMove* moves);
    uint8_t GenerateKeyFigureCheckingMoves(TChessMove* moves) {
        return CollectChecksForcingReturn(moves);
    }
    // Puts the moves of the set that are legal here and not among the first
    // count entries in front of the list (reverse set order); the new count.
    // The list holds kMaxMoves entries. Instantiated for TMoveSet.
    template <class TMoveSet> uint8_t PrependListedLegalMoves(TChessMove* moves, uint8_t count, const TMoveSet& set);
    // The problem object's name for it.
    template <class TMoveSet>
    uint8_t MergeStoredProblemMoves(TChessMove* moves, uint8_t count, const TMoveSet& set) {
        return PrependListedLegalMoves(moves, count, set);
    }

    // ---- Sea-snake candidate generator (heuristics/sea_snake_candidates.cpp,
    // sea_snake_king_march.cpp, sea_snake_march_ordering.cpp, sea_snake_pawn_stages.cpp) ----
    // {count, mate found}: a set mate flag means White mates from this node.
    struct TCandidateResult {
        uint8_t m_nCount;
        uint8_t m_bMateFound;
    };
    TCandidateResult& GenerateHeuristicWhiteCandidates(TCandidateResult& out, TChessMove* moves);
    // King march of the generator: the march list, or a verdict without region.
    TCandidateResult& GenerateSeaSnakeKingMarch(TCandidateResult& out, TChessMove* moves, uint8_t tracked,
                                                const TChessMove* deferredCaptures, uint8_t deferredCaptureCount,
                                                const TChessMove* deferredAdvances, uint8_t deferredAdvanceCount,
                                                const TChessMove* officerCaptures, uint8_t officerCaptureCount);
    uint8_t SeaSnakeTrackedSquare() const;
    uint8_t AddSeaSnakeMapPieceMoves(uint8_t count, TChessMove* moves);
    uint8_t AddCheckingPawnCaptures(uint8_t count, TChessMove* moves);
    uint8_t GenerateReleasedPieceMoves(TChessMove* moves);
    bool CanPendulumPieceCheckWhiteKing(uint8_t square);
    bool ProveSeaSnakeMateInCheck();
    bool IsPendulumSquare1Unattacked();
    // March ordering: scores and sorts the list in place, returns n.
    uint8_t OrderSeaSnakeKingMarch(uint8_t n, TChessMove* moves, uint8_t cp, uint8_t g, uint8_t s2,
                                   const int8_t* table, uint8_t tracked, uint8_t parity);
    uint8_t OrderSeaSnakeKingMarchSimple(uint8_t n, TChessMove* moves, uint8_t cp, uint8_t g, uint8_t s2,
                                         const int8_t* table, uint8_t tracked, uint8_t parity);
    TSquareBytePair LiftPendulumOfficer(TSquareBytePair& out);
    bool CanKingMeetPendulumSwing(int8_t file, int8_t rank);
    uint8_t KingDistanceOverRegion(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank,
                                   const int8_t* table);
    uint8_t KingRouteLengthViaPawn(uint8_t from, uint8_t pawn, uint8_t target);
    uint8_t LongestRouteAfterBlackPawnStep(uint8_t square);
    TSquareBytePair FindNearestRegionBlackPawn(TSquareBytePair& out, int8_t kingFile, int8_t kingRank);
    // Pawn stages: captures, advances and captures of the pendulum piece.
    void AddCapturePawn(TSquareList& set, int8_t file, int8_t rank);
    int8_t EvaluatePawnCapture(int8_t pawnFile, int8_t pawnRank, int8_t targetFile, int8_t targetRank);
    bool DoesCaptureLetPendulumCheck(int8_t pawnFile, int8_t pawnRank, int8_t targetFile, int8_t targetRank,
                                     uint8_t tracked, uint8_t& out, const int8_t* table, uint8_t square1);
    void SortPawnCaptures(TChessMove* moves, uint8_t count);
    uint8_t GenerateSeaSnakePawnAdvances(const TSquareList& set, uint8_t tracked, TChessMove* moves,
                                         const int8_t* table, uint8_t square1);
    bool IsCaptureOfTrackedPieceAllowed(uint8_t tracked, uint8_t attacker);
    uint8_t GenerateAllowedCapturesOfTrackedPiece(TChessMove* moves);
    // Sea-snake reply tests after a black check and White's evasion; true when
    // Black has a defence (heuristics/sea_snake_reply_tests.cpp).
    bool AreAllBlackRepliesMatedAfterCapture();
    bool HasBlackEscapeAfterCapture() { return AreAllBlackRepliesMatedAfterCapture(); }
    bool AreAllBlackRepliesMatedInSeaSnakeLine();
    bool HasBlackEscapeAfterEvasion() { return AreAllBlackRepliesMatedInSeaSnakeLine(); }
    // Services of other subsystems the generator calls (forms in heuristics/pending_s7h3.cpp
    // until their owners build them).
    bool IsSeaSnakeKingSquareSafe(int8_t file, int8_t rank, const struct TSeaSnakeParameters& params,
                                  TSquareList* pList, uint8_t flag);
    bool IsSeaSnakeKingSquareUsable(int8_t file, int8_t rank, const struct TSeaSnakeParameters& params,
                                    TSquareList* pList, uint8_t flag);
    bool IsPawnPathContested(int8_t pawnFile, int8_t pawnRank, uint8_t square);
    bool HasWhiteQuickAnswer();
    bool FindMoveLeavingOnlyMateInThree();
    bool FindKingPathOverSafeSquares(uint8_t depth, uint8_t* path, uint8_t from, uint8_t to, uint8_t* attackCache,
                                     const uint8_t* barred);
    uint8_t FindWhitePawnCapturingOnSquare(int8_t file, int8_t rank);
    bool HasBlackCheckingMove();
    uint8_t GenerateBlackPieceMovesApproachingSquare(uint8_t from, uint8_t target, TChessMove* moves);

    // ---- Special-heuristic set-up services ----
    bool TryAssertBlackKingSurrounded();
    void DropKeyWhiteFigureAndFindForcedMate();
    // Occupied squares (kings counted as pieces), pawns, and White's share of both.
    void CountPiecesAndPawns(uint8_t& pieces, uint8_t& pawns, uint8_t& whitePieces, uint8_t& whitePawns) const;

    // ---- Heuristic predicates: guarded-pawn stop (heuristics/blocked_figures.cpp) ----
    bool IsWhiteOfficerStoppingGuardedBlackPawn() const;
    // The quicker-mate capture probe's candidates: the threat moves and the
    // captures threatening mate (heuristics/quick_mate_candidates.cpp).
    uint8_t SelectCaptureProbeCandidates(TChessMove* moves) { return CollectWhiteThreatMoves(moves); }
    uint8_t AddCapturesOnSquare(uint8_t square, uint8_t count, TChessMove* moves) {
        return AppendWhiteCapturesThreateningMate(square, count, moves);
    }

    // ---- Node move filter and search-tree log ----
    // Returns the new count; decided: moves at the front proven to mate;
    // markedCount: moves the first pass marked (callers hand it to the
    // scheduler as a level hint); bShortWindow: a mode-0 white node calls
    // below its usual plies bound; relaxation: search again without
    // SH_DONTLETFIGUREUNBLOCK.
    uint8_t FilterNodeMoves(uint8_t count, TChessMove* moves, uint8_t& decided, uint8_t& markedCount,
                            bool bShortWindow, uint8_t& relaxation);
    uint8_t ListStoredProblemMoves(TChessMove* moves);
    bool MatchesZugzwangTrianglePattern(const struct TZugzwangTrianglePattern& pattern) const;
    bool AreListedBlackFiguresStillBlocked();
    bool IsBlackStalemated();
    uint8_t FindRunningBlackPawn(); // 255 none
    bool IsLastMovePairInProblemMoveMap() const;
    bool IsWhiteBishopTrappedByPawns(uint8_t square);
    uint8_t MeasureBlackKingRegion();
    uint8_t MeasureBlackKingRegionAfterMove(uint8_t from, uint8_t to);

    // ---- Node move filter: board scans, capture analyses, state tests and
    //      the white king's route (search/board_scans.cpp, capture_analyses.cpp,
    //      heuristic_state_tests.cpp, bishop_trap_and_king_route.cpp) ----
    // SH_KEEPKINGONTHEEDGE or SH_KEEPKINGWITHINEXTEDGE, or with the flag
    // SH_ASSERTBLACKKINGSURROUNDED.
    bool HasKingEdgeHeuristic(bool bWithSurround) const;
    // White to move: a register-backed mate search of the whole position.
    bool SearchMateWithRegister();
    // Among White's most advanced pawns the one with the least in front of it
    // (Black's control and pieces weigh more than White's own); 255 none.
    uint8_t FindLeadingWhitePawn() const;
    bool DoAllWhitePieceMovesStalemate(uint8_t square);
    uint8_t CountBlackPawnsOnWatchedSquares() const;
    // Under SH_SINGLEQUEENMATE (precalculated data not consulted) runs the
    // staged target search and appends its keys to `keys` (no duplicates).
    // True: keys found, the position keeps SH_SINGLEQUEENMATE alone; false:
    // the position's set on entry without SH_SINGLEQUEENMATE. A root worker
    // passes bWorker: it shares the register with other workers, so it
    // protects the doubtful entries of its set and gives back each stage's.
    bool CollectSingleQueenMateMoves(std::vector<TChessMove>& keys, bool bWorker = false);
    // First step of the white king toward the black king: the strict route,
    // else one over squares whose threats a white promotion answers; 255 none.
    uint8_t GetWhiteKingRouteStepToBlackKing();
    // ---- Node move filter: white-move refusal (search/post_move_rules.cpp) ----
    // Called on the child of a white move (parent set): true refuses the move
    // under the active special heuristics; may clear SH_SWEEPINGWHITEROOK in
    // the child or set its state flag 0x2000. Nothing is refused without a
    // heuristic or while the special heuristics are switched off.
    bool IsWhiteMoveRefusedByHeuristics();

    // ---- Node move filter: first-pass predicates (search/node_filter_predicates.cpp) ----
    uint8_t CountWhiteAttacksAroundBlackKing() const; // attackers of the king's neighbours, x-rays included
    bool HasWhitePawnReadyToPromoteNearBlackKing() const;
    // More than one white line piece of the step's kind from the black king to the edge.
    bool HasTwoWhiteLinePiecesOnRay(int8_t fileStep, int8_t rankStep) const;
    bool DoesBlackPieceGuardKingZone(int8_t file, int8_t rank) const;
    bool IsRecentlyPromotedBlackPiece(uint8_t square) const;
    bool CanRookAttackOfficerBesideBlackKing(uint8_t square) const; // rook on the 1st rank
    // The squares between hold only rooks and queens, at most one of another colour.
    bool IsLineOfHeavyPiecesBetween(int8_t file1, int8_t rank1, int8_t file2, int8_t rank2) const;
    uint8_t IsBlackPieceImmured(uint8_t square); // 0, 1, or 2 (bishop shut in on the 1st rank)
    bool HasBlockedBlackPawnOnFile(int8_t file) const;
    // Rank of the first pawn below the square on its file, 0 none; other pieces set the flag.
    uint8_t FindPawnBelowOnFile(int8_t file, int8_t rank, bool& passedPiece) const;
    uint8_t FindLastMovedBlackPiece(uint8_t n) const; // 255 none
    // Bits 0/1: rank/file held, 2/3: with a heavy supporter, 4/5: supporter
    // attacked, 6/7: supporter reaches the black king's zone.
    uint8_t ClassifyRookSquare(int8_t file, int8_t rank);
    // With the pawn gone, a listed white piece on the square in front of it
    // leaves the black king no flight; every other black pawn stuck.
    bool DoesQueenBlockStalemate(int8_t pawnFile, int8_t pawnRank, const uint8_t* queens, uint8_t count);
    bool DoesQueenBlockStalemateFrom(int8_t pawnFile, int8_t pawnRank, uint8_t queen);
    // Along the black king's edge, the square is more than one (two) away:
    // 1 or 0; 255 when the king stands on no edge.
    uint8_t IsMoreThanOneAlongBlackKingEdge(uint8_t square) const;
    uint8_t IsMoreThanTwoAlongBlackKingEdge(uint8_t square) const;
    // ---- Node move filter: first-pass node values and capture test
    //      (search/filter_first_pass*.cpp) ----
    // White to move: a candidate of the published list checks and the
    // checker cannot simply be taken.
    bool HasSafeCheckAmongCandidates();
    uint8_t CountUnpinnedWhiteAttackersAroundBlackKing() const;
    // Empty squares on the line through the square and the black king, both ways.
    uint8_t CountFreeSquaresOnKingLine(uint8_t square) const;
    // White's last two moves shuffled rooks: previous to * 256 + last to, else 0.
    uint16_t DetectRookShuffle() const;
    bool CanWhiteWinBlackOfficer();
    // Squares from (file, rank) + step onwards that Black holds at most with
    // undefended pawns (the king aside).
    uint8_t CountUncontrolledSquaresOnRay(int8_t file, int8_t rank, int8_t stepFile, int8_t stepRank) const;
    // Black can legally take the piece on the square.
    bool CanBlackTakeOnSquare(int8_t file, int8_t rank);
    bool IsMovedPieceSafeNearBlackKing(uint8_t distance);
    // A listed watched figure next to the square is a target and undefended.
    bool IsUndefendedTargetFigureNear(uint8_t square) const;
    // Black to move: after the reply the white piece on the square can check again.
    bool CanPieceCheckAgainAfterReply(uint8_t square, const TChessMove& reply) const;
    // White's legal checking captures of a black piece, safe for the
    // capturer, that go to the square, keep it in hand or mate (square -1: any).
    bool HasSafeCheckingCaptureOn(int8_t square, uint8_t unused);
    // After the checking capture White attacks the square and Black has no evasion.
    bool DoesCheckingCaptureHoldSquare(int8_t square, const TChessMove& capture);
    // Black attacks a square of the file from the 7th rank down to the rank above.
    bool IsFileAboveAttackedByBlack(int8_t file, int8_t rank) const;
    bool IsNextToWatchedFigure(uint8_t square) const;
    // The white piece on the square bears on the black king's zone.
    bool DoesPieceBearOnBlackKingZone(int8_t file, int8_t rank) const;
    // Next to the king's file (rank): a white rook or queen backs the square from behind.
    // After a king move: a white 7th-rank pawn beside the king promotes unhindered.
    bool CanPawnPromoteBesideWhiteKing();
    // Two rooks and a minor piece against a minor piece, the black king in a
    // corner region held by the rooks.
    bool IsRookMinorEnding();
    // The rank (A) or file (B) the rooks can close on the black king; 255 none.
    // The rook that swings in is written to `rookSquare`.
    uint8_t RookMinorValueA(uint8_t& rookSquare) const;
    uint8_t RookMinorValueB(uint8_t& rookSquare) const;
    // How many of the file and the rank the white minor piece reaches (0..2).
    uint8_t EvaluateRookMinorPlacement(uint8_t file, uint8_t rank) const;
    // White's rooks holding the black king at its edge in that ending.
    uint8_t CountRooksHoldingBlackKing() const;
    // Key-square searches deepened 1..n (the last form: 1..3, then the
    // extended search at 4): the depth of the first success with its move, 0 none.
    uint8_t DeepenKeySquareSearchA(TChessMove& move, uint8_t n);
    // The first pass's name for the deepened search A.
    uint8_t FindKeySquareMoveByDepth(TChessMove& move, uint8_t n) { return DeepenKeySquareSearchA(move, n); }
    uint8_t DeepenKeySquareSearchB(TChessMove& move, uint8_t n);
    uint8_t DeepenKeySquareSearchC(TChessMove& move, uint8_t n);

    // ---- Node move filter: pre-loop predicates (search/pre_loop_predicates.cpp) ----
    uint8_t FindPieceCheckingWhiteKing() const; // 255 none
    // The piece checking the white king (White in check); its square written out.
    uint8_t GetCheckingPiece(int8_t& file, int8_t& rank) const;
    bool CanRookReachSquareInMoves(uint8_t rook, int8_t file, int8_t rank, uint8_t moves);
    bool CanBishopReachSquareInMoves(uint8_t bishop, int8_t file, int8_t rank, uint8_t moves);
    bool CanWhiteOfficerStopBlackPawn(uint8_t pawn);
    bool CanPromotedQueenSurvive();
    // Keys 16 x distance + rank and file differences; 127 (255) when none.
    uint8_t FindNearestLooseBlackPawn(TSquareList& set, uint8_t& kingKey) const;
    uint8_t FindFarthestLooseWhitePawn(TSquareList& set) const;
    bool HasOtherWhitePawnSafeMove(uint8_t leading) const;
    bool IsBlackPieceNearCorneredKing() const;
    bool IsBlackPawnChainDefended(uint8_t square) const;
    void SplitLooseBlackPawns(TSquareList& blocked, TSquareList& free) const;
    bool CanPassedPawnPromoteWithoutPiece(uint8_t square);
    uint8_t FindRookCutFile(const TSquareList& set) const; // file, 0 none
    // Black pawns the rook on the 1st rank can hold from behind: writes two files.
    bool FindRookPawnPattern(uint8_t* files) const;
    // The set's two black pawns can each be won, by the king and by White's
    // officer, in a few plies.
    bool CanWinTwoBlackPawns(const TSquareList& set);
    // No passed white pawn gets ahead of the black pawn or meets a winnable one.
    bool CanBlackPawnOutrunWhitePawns(uint8_t pawn);
    // ---- Node move filter: pre-loop analysis of the main pass (search/filter_pre_loop*.cpp) ----
    // 0 when the pawns are near enough to the black king (or Black has an
    // officer, or White more than one), 1 when a pawn has no route or the set
    // holds none, 255 when they are far.
    uint8_t AreBlackPawnsFarFromKing(const TSquareList& set);

    // ---- Node move filter: late scoring predicates (search/late_scoring_predicates.cpp) ----
    uint8_t GetCheckingSquare() const; // the checker's square, 255 none
    bool HasWhitePawnSafePush();
    bool CanBlackWinWhiteOfficer();
    bool HasBlackPawnSafeAdvanceOrCapture();
    // Black's single bishop stops the white pawn on the square.
    bool CanBlackBishopStopPawn(uint8_t bishop, int8_t pawnFile, int8_t pawnRank);
    bool IsWhitePawnPassedAndFree(int8_t file, int8_t rank);
    bool HasFartherPassedPawnOnRank(uint8_t square);
    bool HasPassedWhitePawnAbove(uint8_t square);
    bool IsPawnPathControlledByWhite(int8_t fileFrom, int8_t unused, int8_t fileTo, int8_t rankTo, uint8_t lifted);
    bool CanWhiteControlPawnPath(int8_t fileFrom, int8_t unused, int8_t fileTo, int8_t rankTo);
    bool CanWhiteControlPawnPathWithout(int8_t fileFrom, int8_t unused, int8_t fileTo, int8_t rankTo, uint8_t square);
    // Next to the square, or two steps away over a common neighbour White
    // does not attack with the king lifted.
    bool CanBlackKingReachSquareSoon(uint8_t square);
    // The winnable black pawns without a mark on the lowest rank, added to out.
    void CollectLowestWinnableBlackPawns(TSquareList& out);
    // The white pawn's step from `from` to `to` meets such a pawn.
    bool DoesPawnFaceWinnableBlackPawn(uint8_t from, uint8_t to);
    // Black in check can only move the king, and every king move that does
    // not go nearer the edge runs into a short mate.
    bool DoesCheckDriveKingToEdge();

    // ---- Node move filter: main-loop position tests (search/filter_main_loop_board_tests.cpp) ----
    // Steps the white king needs toward the black king, less 2; 255 none
    // (the white king stays lifted for the whole walk).
    uint8_t GetWhiteKingApproachDistance();
    // Width of the black king's free region: the fewer of its files and ranks.
    uint8_t GetBlackKingRegionWidth();
    // The same with a move played on the board for the count.
    uint8_t GetBlackKingRegionWidthAfterMove(uint8_t from, uint8_t to);
    // The bishop on the square can step diagonally onto an inner square.
    bool HasBishopInnerStep(uint8_t square);
    // White's attackers of the square with x-rays: two or more, or one not on pieceSquare.
    bool IsSquareDefendedByOtherWhitePiece(uint8_t square, uint8_t pieceSquare) const;
    // A square next to the black king that White does not attack (king lifted)
    // and that holds a white piece or lies farther from the edge than the king.
    bool HasBlackKingInnerFlight();
    // 0 none of the squares White can reach, 1 only inner squares, 2 an edge one.
    uint8_t RateWhiteReachOfSquares(const TSquareList& squares);
    // The first piece below the square on its file is a passed and free white pawn.
    bool IsRunningWhitePawnBelow(int8_t file, int8_t rank);
    bool CanWhiteCaptureBlackPiece();
    bool IsWatchedFigureStillOnSquare(uint8_t square) const;
    // Black to move: the first white piece Black wins at once; 255 none.
    uint8_t FindWinnableWhitePiece() const;
    // Black pawns White attacks and can win (search/filter_main_loop_pawn_tests.cpp): the
    // outputs attacked, winnable, undefended and unprotected king distances,
    // attacked-low, winnable-low, stuck; returns the sum of the attacks.
    uint8_t AnalyseBlackPawnTargets(const TSquareList* pawns, uint8_t* out);
    bool IsPawnCaptureSafeFromPromotion(uint8_t attacker, uint8_t pawn);
    // 0 the knight is lost or cannot reach a pawn's path, 1 it reaches late, 2 well.
    uint8_t RateWhiteKnightAgainstPawns(uint8_t knight, uint8_t pawn, const TSquareList& a, const TSquareList& b);
    // Bishop moves from the black bishop to the black king's zone with the
    // piece on `lifted` taken off; 255 none.
    uint8_t GetBlackBishopDistanceToKingZone(uint8_t bishop, uint8_t lifted);
    // Bishop-move distances from `start` over empty squares into `distance`
    // (255 unreached); `target` is entered even when a piece stands there,
    // and the walk ends once it is reached.
    void SpreadBishopDistances(uint8_t* distance, uint8_t start, uint8_t target) const;
    // Black pawn on the square defended by a black pawn not pinned across the capture.
    bool IsBlackPawnDefendedByPawn(uint8_t square) const;
    // On the child of White's move: the move opened a white pawn's path to the 8th rank.
    bool DoesMoveFreeWhitePawnPath();
    // On the node: some white pawn promotes in time; `child`, the node's
    // ply-stack slot the test plays on, is saved and restored around it.
    bool CanWhitePawnOfNodePromote(TChessboard& child);
    // Material searches on the ply stack (search/filter_main_loop_searches.cpp).
    // White to move: the first moves that win at least the threshold within
    // the plies (written to out when given; otherwise 1 at the first).
    uint8_t FindWhiteCaptureGains(uint8_t plies, int16_t threshold, int16_t balance, TChessMove* out);
    // A king limit from 2 to 254 leaves out Black's king moves onto squares at
    // most limit - 2 from the nearest edge and, at the last white ply, lets a
    // black king within the limit of both edges be won by the leaf test
    // (CanWhiteWinMaterialLeaf); 255 tries every king move and has no leaf.
    bool CanWhiteGainMaterial(uint8_t plies, int16_t threshold, int16_t balance, uint8_t kingLimit = 255);
    bool CanWhiteWinMaterialNearEdgeAnyGain(uint8_t plies, int16_t threshold, int16_t balance, uint8_t kingLimit) {
        return CanWhiteGainMaterial(plies, threshold, balance, kingLimit);
    }
    bool CanWhiteGainMaterialOrMate(uint8_t plies, int16_t threshold, int16_t balance,
                                    uint8_t kingLimit = 255) {
        return CanWhiteGainMaterial(plies, threshold, balance, kingLimit);
    }
    // White, to move here, makes up the deficit within the plies: the capture
    // gains of at least the deficit from the balance.
    bool IsWinWithMaterialDeficit(uint8_t plies, int16_t deficit, int16_t balance);
    // White's first moves that promote or win Black's officers by force within
    // the plies (written to out; the count; with no array 0 or 1).
    uint8_t FindWhiteMaterialWins(uint8_t plies, TChessMove* out, int16_t balance);
    // Black to move: Black wins the white piece on the square within the plies.
    bool CanBlackWinPieceWithin(uint8_t square, uint8_t plies);
    // Black to move after White's move: every reply leaves White a gain.
    bool DoesEveryReplyAllowWhiteGain();
    // White to move: White wins Black's only officer and keeps the move's square.
    bool CanWhiteWinLastBlackOfficer(const TChessMove& move);
    // White's promotion threat: Black to move, White forces a promotion after
    // every reply; White to move, a safe promotion now or one Black cannot stop.
    bool HasWhitePromotionThreat();

    // ---- Search-tree log (search/search_tree_log.cpp) ----
    // Called only by the logging search instances; each writes at most one
    // line into the thread's log, indented by the ply below the root, and
    // nothing inside a quicker-mate deepening or a cut-off test's search.
    // A move line: with bUseLastMove on the position after the move (its own
    // m_move, its identifier, at the key move the pass text); without it on
    // the position the given move is played from, in coordinates. Only the
    // move line opens the file.
    void LogSearchTreeMove(const TChessMove& move, bool bUseLastMove);
    void LogSearchTreeText(const char* text);
    // The node's result line: "no mate", "mate", "doubtful" with its reason
    // from m_nCutOffHeuristicBit, ...
    void LogSearchTreeResult(uint8_t result);


    // ---- Thread numbering of the split levels (solver/level_work_items.cpp) ----
    // The thread id of the first worker of a split of this node; the others
    // follow it. Each thread of one level owns a block of ids in the next.
    int16_t GetFirstChildThreadId() const;
    // Whether the id is one that a split of this node numbers (false beyond
    // the last multithreading level).
    bool IsThreadIdInSplitRange(uint16_t threadId) const;

    // ---- FindForcedMate candidate generators (search/ffm_generators*.cpp) ----
    // Verify: VerifyHeuristics 1. The second form's out value is not read.
    template <int Kind, bool Verify = false> uint8_t GenerateFFMCandidates(TChessMove* moves, bool flag = false);
    template <int Kind, bool Verify = false>
    uint8_t GenerateFFMCandidates(TChessMove* moves, uint8_t* pOutValue, bool flag);
    uint8_t GenerateFFMCandidatesByKind(uint8_t kind, TChessMove* moves, bool flag);
    uint8_t GenerateFFMCandidatesVerifiedByKind(uint8_t kind, TChessMove* moves, bool flag);
    // Every legal white move (evasions under check).
    uint8_t GenerateAllLegalWhiteMoves(TChessMove* moves);
    // ---- FindForcedMate generators: sort indication, reply-ordering members (search/ffm_generators*.cpp) ----
    // Only whether the count is 0 is used; the second argument is not read.
    template <int Kind, bool Verify = false>
    uint8_t GenerateFFMOrderingCandidates(TChessMove* moves, uint8_t unused, uint8_t flag);
    // ---- FindForcedMate candidate stages (count, list) -> new count ----
    // Pawn, evasion, discovered-check and promotion stages (search/ffm_generators_stages.cpp).
    uint8_t AppendWhiteSixthRankPawnMoves(uint8_t count, TChessMove* moves);
    uint8_t AppendWhiteEvasionsWithCounterThreat(uint8_t count, TChessMove* moves);
    uint8_t AppendWhiteDiscoveredChecks(uint8_t count, TChessMove* moves);
    uint8_t AppendWhitePromotionMoves(uint8_t count, TChessMove* moves);
    // White to move: a white pawn can step or take onto a square diagonally
    // in front of the black king from below (board/black_king_shelter_below.cpp).
    bool TestBlackKingShelterBelow();

    // ---- FindForcedMate root: repetition and the proved root position ----
    // The position repeats an earlier one of its line under the FindForcedMate
    // searches' rule, bounded by the problem's search plies.
    bool IsRepetition() const;
    // The search node's name for the same rule (search/ffm_search_node.cpp).
    bool IsRepeatedPosition() const;
    // The kind-1 node block's mate store (search/ffm_search_node_impl.h):
    // within the smaller of the plies left and the bound, each widened by the
    // deepening's extra moves, under the store's guards and the key test.
    void StoreMateInTemporaryRegister(uint16_t bound);
    // The same rule under the names other node blocks give it; each block's
    // move loop calls its own (ffm_search_node_impl.h, RepeatsInLine). Each
    // reads Black's castling code under the getter its block names, chosen
    // at compile time (line_repetition.h): FindRepetitionInChain through
    // GetCastlingRights, RepeatsAncestorPosition GetBlackCastlingValue,
    // IsRepetitionOfEarlierPosition CountBlackCastlingRightsSinceRoot;
    // RepeatsEarlierPosition, shared by two blocks, takes the getter as a
    // parameter.
    bool FindRepetitionInChain() const;
    template <class Castling = line_repetition::TCastlingRights> bool RepeatsEarlierPosition() const;
    bool IsPositionRepetition() const { return IsRepeatedPosition(); }
    bool IsRepetitionOfEarlierPosition() const;
    bool RepeatsAncestorPosition() const;
    // The move that made this position neither moved a pawn nor captured (a
    // pass is reversible). The position has a parent.
    bool IsLastMoveReversible() const;
    // Black's castling code: 2 for the a8 rook, 1 for the h8 rook, 0 once the
    // king or both rooks have left or were moved onto since the search's root.
    uint8_t GetBlackCastlingRights() const;
    // The same code under the names other node blocks give it.
    uint8_t GetBlackCastlingValue() const;
    uint8_t GetBlackCastlingState() const { return GetBlackCastlingRights(); }
    uint8_t CountBlackCastlingRightsSinceRoot() const { return GetBlackCastlingRights(); }
    // The search nodes' register key test (line_repetition::AreRightsImpliedBySquares)
    // under the names the node blocks give it; each block's probe and store
    // call their own (ffm_search_node_impl.h, IsKeyEligible), and each reads
    // the castling codes under its own getters (line_repetition.h).
    bool IsRegisterEligible() const;
    bool IsTemporaryRegisterEligible() const;
    bool IsRegisterAdmissible() const;
    bool IsRegisterKeyExact() const;
    bool IsRegisterKeyUnambiguous() const;
    bool IsTempRegisterEligible() const;
    bool IsDescribedBySquares() const;
    bool IsRegisterKeySufficient() const;
    // White's twin: 2 for the a1 rook, 1 for the h1 rook.
    uint8_t GetWhiteCastlingRights() const;
    uint8_t GetWhiteCastlingValue() const { return GetWhiteCastlingRights(); }
    uint8_t CountWhiteCastlingRightsSinceRoot() const { return GetWhiteCastlingRights(); }
    // Either side's code, by colour (true: White).
    uint8_t GetCastlingRights(bool white) const { return white ? GetWhiteCastlingRights() : GetBlackCastlingRights(); }
    // The castling half of the key test: where a side's king stands on its
    // square with a rook in a corner, its code equals the corners' placement
    // (2 for the a-file rook, 1 for the h-file rook). The second name is the
    // kind-4 node block's, by colour; AreCastlingRightsAsPlaced asks both sides.
    // Castling names the getters that read the codes.
    template <class Castling = line_repetition::TCastlingRights>
    bool DoCastlingRightsMatchPlacement(bool white) const;
    template <class Castling = line_repetition::TCastlingRights> bool AreCastlingRightsAsPlaced() const {
        return DoCastlingRightsMatchPlacement<Castling>(true) && DoCastlingRightsMatchPlacement<Castling>(false);
    }
    // The side to move could take the pawn that has just stepped two squares.
    bool IsEnPassantCapturePossible() const;
    bool CanCaptureEnPassant() const { return IsEnPassantCapturePossible(); }
    // Stores this root position as a mate in the temporary register when its
    // squares identify it and no request to leave is pending.
    void StoreProvedRootPosition();

    // ---- FindForcedMate root candidate lists (search/ffm_root_candidates*.cpp) ----
    // The root's candidates of a kind (the verified forms with bVerify): the
    // list is written from its start, no move twice, the stored root move
    // added when it is legal and White then threatens mate; the count.
    uint8_t GenerateFFMRootCandidates(uint8_t kind, bool bVerify, TChessMove* moves, const TChessMove& rootMove,
                                      uint8_t flag);
    uint8_t AppendSortIndicationMove(uint8_t count, TChessMove* moves);
    // ---- FindForcedMate root lists by kind (search/ffm_generators.cpp, search/ffm_root_candidates.cpp) ----
    // The search list of the kind with the root stages before its closing stages.
    template <int Kind, bool Verify = false>
    uint8_t GenerateFFMRootCandidates(TChessMove* moves, const TChessMove& extra, uint8_t flag);
    // The threat-or-king-restricting moves, then the extra move when White threatens mate after it.
    uint8_t AppendFFMRootStages(uint8_t count, TChessMove* moves, const TChessMove& extra);
    // ---- FindForcedMate root: the stored move's membership alone (search/ffm_root_candidates.cpp) ----
    // The root list with the root stages testing the extra move only.
    template <int Kind, bool Verify = false>
    uint8_t ProbeFFMRootCandidates(TChessMove* moves, const TChessMove& extra, uint8_t flag);
    // The extra move appended when the root stages would list it, unless listed already.
    uint8_t ProbeFFMRootStages(uint8_t count, TChessMove* moves, const TChessMove& extra);
    // 1: the root list of the kind holds the stored move once; 0: it does not
    // and is not empty; -1: it is empty; -2: undecided without the full list.
    // On 1, *pEntry (when given) receives the list's entry of the move, marks
    // and score as the full list would hold them.
    int8_t ProbeFFMRootCandidates(uint8_t kind, bool bVerify, const TChessMove& rootMove, uint8_t flag,
                                  TChessMove* pEntry = nullptr);
    // One move of the threat-or-king-restricting stage passes its test.
    bool IsThreatOrKingRestrictingWhiteMove(const TChessMove& move);

    // ---- Root-move filter (solver/root_filter.cpp) ----
    uint8_t FilterRootMoves(uint8_t count, TChessMove* moves, int* pDecided);

    // ---- Further position services ----
    bool HasTrackedPawnWithFreePathNearFile(uint8_t square) const;
    struct TKeyFigureSquare {
        uint8_t m_nSquare; // 255 none
        uint8_t m_nFlag;
    };
    TKeyFigureSquare FindKeyWhiteFigureSquare() const;
    bool CanLastMovedPieceBeWon();
    bool IsWhitePawnNextToBlackKing() const;
    bool CanWhiteReachSquareLegally(int8_t file, int8_t rank);
    // White has a legal move ending on the square (a capture when a black
    // piece stands there).
    bool CanWhiteReachSquare(int8_t file, int8_t rank);
    bool CanBlackPawnCaptureWhitePiece();
    // A black pawn move would free a blocked black figure next to it
    // (board/black_pawn_mobility.cpp).
    bool CanBlackPawnMoveUnblockFigure();
    // Writes the queen-box record (M, C1, C2, queen square, rook square, two
    // interposing squares; 255 none).
    void FindBoxSquaresAroundBlackKing(uint8_t* pBox, uint8_t queenSquare);
    // One-colour-play tests (board/one_colour_play.cpp).
    bool IsBlackBishopOutOfPlay(uint8_t square);
    bool AreAllWhiteKnightsNeededAtBlackKing();
    bool ArePawnsFitForOneColorPlay(int colour);
    // Every white knight (at most two) near the black king is the only white
    // piece that guards one of its guard squares by the king.
    bool AreWhiteKnightsSoleGuardsNearBlackKing() const;
    // Set-up and filter predicates (board/setup_predicates.cpp).
    // A black pawn can push or take (pins and checks not considered).
    bool HasBlackPawnMove() const;
    // Black's only mobile piece is a rook or queen and the king has no flight.
    bool IsLoneMobileBlackHeavyPieceWithKingConfined();
    bool IsLoneMobileBlackHeavyPieceWithoutFlight() {
        return IsLoneMobileBlackHeavyPieceWithKingConfined();
    }
    // The white piece on the square has a step that keeps the pins (check
    // not considered).
    bool CanWhitePieceMoveIgnoringCheck(uint8_t square);
    // p and a share a line open between them, and p stands on an open line
    // to its own king.
    bool AreLinesToOwnKingAndSquareOpen(uint8_t p, uint8_t a) const;
    // Black's one officer besides the watched figures is a rook next to its king.
    bool IsOnlyUnwatchedBlackOfficerRookNextToKing() const;
    bool IsOnlyUnwatchedOfficerRookNextToKing() const {
        return IsOnlyUnwatchedBlackOfficerRookNextToKing();
    }

    // ---- Solve driver (problem/) ----
    // Scheduler levels a solve of this start position may use: at most
    // (plies at root - T) / 2, T 17 with search flag 0x2 else 15, and 0 when
    // the plies do not exceed T; a negative request is kept.
    int16_t LimitSchedulerLevels(int16_t requested) const;

    // ---- FindMate-in-n entries, single-queen target search, analysis helpers (search/, problem/) ----
    // White to move: 1 when White forces mate within n moves (and the plies
    // left), else 0 (search/find_mate_in_n.cpp).
    uint8_t FindMateInMoves(uint16_t n);
    uint8_t FindMateInMovesByThreats(uint16_t n);
    // The same kind-3 node under the name FindMateInMoves' re-check calls.
    template <int Kind>
        requires(Kind == 3)
    uint8_t FindMateInMoves(uint16_t n) {
        return FindMateInMovesByThreats(n);
    }
    uint8_t FindMateInMovesByThreatsCapped(uint16_t n);
    uint8_t FindMateInMovesByChecksCapped(uint16_t n);
    bool FindMateWithinMoves(uint16_t moves) { return FindMateInMovesByChecksCapped(moves) == 1; }
    // Single-queen target search (search/single_queen_targets.cpp): 1 mate,
    // 0 none, 255 doubtful; e is the edge flag (0: computed per stage).
    uint8_t FindMateToKingTarget(uint8_t e);
    uint8_t FindMateViaPrecalculatedData(uint8_t e) { return FindMateToKingTarget(e); }
    uint8_t FindMateWhiteNodeToKingTarget(uint8_t e);
    uint8_t FindMateBlackNodeToKingTarget(uint8_t e);
    int OrderBlackRepliesTowardsTarget(uint8_t count, TChessMove* moves, uint8_t target);
    bool AreAllBlackPawnsBlocked() const;
    // Services of other subsystems.
    bool IsKnightCheckCycleRepetition(uint8_t moves) const;
    // Orders White's moves by quick tests (score byte, ascending) towards
    // the target square; true, with the list untouched, when White mates in
    // one at once (board/search_predicates.cpp).
    bool RankWhiteMovesByQuickTests(uint8_t count, TChessMove* moves, uint8_t target);
    // The arrival square lies where the lines of two black line pieces cross.
    bool DoesArrivalSquareCrossTwoBlackLines(TChessMove move) const;
    bool IsInterferenceSquare(TChessMove move) const {
        return DoesArrivalSquareCrossTwoBlackLines(move);
    }
    // The first position of the parent chain (the position itself without one).
    const TChessboard* GetTopmostAncestor() const;
    uint32_t MakeQueenGuardedSquaresKey() const;
    // Analysis helpers of the window (problem/position_analysis.cpp; the
    // threat map is defined in problem/position_analysis.h).
    uint8_t EvaluateByMaterial();
    bool MirrorFiles();
    int FindShortestWhiteMates(uint16_t maxPlies, TThreatMap& threats);
    int FindThreats(uint16_t maxPlies, TThreatMap& threats);
    int FindThreatsAfterWhiteMove(const TChessMove& move, TThreatMap& threats);
    // The solving and mate-search threads' name for it.
    int CollectThreatsAfterWhiteMove(const TChessMove& move, TThreatMap& threats) {
        return FindThreatsAfterWhiteMove(move, threats);
    }
    bool HasUniqueLineAfterWhiteMove(const TChessMove& move);
    bool HasReplyWithUniqueContinuation();
    bool IsSideQuiet(uint8_t colour) const;
    int BestWhiteCaptureGain();
    int BestBlackCaptureGain();
    int EvaluateAfterMove(const TChessMove& move) const;
    bool FindUniqueBlackDefence(TChessMove& outMove);
    bool FindOnlyReplyAvoidingShortMate(TChessMove& outMove) {
        return FindUniqueBlackDefence(outMove);
    }
    uint32_t GetSpecialHeuristicsInForce() const;
    // The set the progress panel shows for this position, the grandparent
    // of the reporting one during a quicker-mate deepening.
    uint32_t GetShownSpecialHeuristics() const;

    // ---- Black-defence analysis: mode-1 and mode-2 deepening and probe (search/) ----
    // The twins of FindQuickerMateAuto, FindMateIterativeByBound and
    // ProbePinnedRookNullMove whose searches run the nodes of that mode; they
    // also restore the proof counter.
    template <int Mode> uint8_t FindQuickerMateAuto();
    template <int Mode> bool FindMateIterativeByBound(uint16_t depth);
    template <int Mode> uint8_t ProbePinnedRookNullMove();

    // ---- Root-move filter and its helpers (solver/root_filter*.cpp) ----
    // Plays the move on the next stack slot: false when it cannot be made,
    // else whether the black king is in check after it.
    bool MoveGivesCheck(TChessMove move);
    // The node filter's name for the same test.
    bool PlayWhiteMoveAndTestCheck(TChessMove move) { return MoveGivesCheck(move); }
    // A rook or queen move that opens or closes many lines changes *n.
    void AdjustAnswersForLineMobility(TChessMove move, int* n);
    struct TKnownResultCount {
        uint8_t m_nCount;
        uint8_t m_nKnown; // distinct moves of the class "mate within the plies left"
    };
    TKnownResultCount* FilterMovesByKnownResults(TKnownResultCount* pOut, TChessMove* moves, uint8_t count,
                                                 const struct TKnownResultMap& map);
    // Services the root-move filter needs of other subsystems.
    bool CanWhitePawnCaptureOnSquare(int8_t file, int8_t rank) const;
    bool CanBlackReachSquareLegally(int8_t file, int8_t rank);
    // The side to move has at least one legal move (false: mate or
    // stalemate); stops at the first piece with one.
    bool CanBlackMove();
    bool CanWhiteMove();
    bool CanBlackMoveInCheck();
    bool CanWhiteMoveInCheck();
    // Sort-indication rules on the line of play. `after` is the position
    // after White's move of the move number; the earlier White moves must
    // match the rules of their own move numbers.
    static bool MatchPredefinedLineRules(const TSortIndications& rules, int16_t moveNumber,
                                         const TChessboard& after);
    // The `count` moves up to the position (its own last move first) equal
    // the first `count` moves of the variant; the rules are not read.
    static bool DoesHistoryMatchMoveLine(const TSortIndications& rules, const TProblemVariant& variant,
                                         const TChessboard& position, int16_t count);
    // The 64 squares fit a FEN placement (digits: squares empty or with a
    // black pawn). A pattern that is not eight ranks of eight squares fails.
    static bool MatchesFenRowPattern(const uint8_t* squares, std::string_view pattern);
    // The forms of the forced-promotion test, by what a sixth-rank pawn's
    // step must leave Black: no move at all, no checking move (the position
    // services' form), or anything (the relaxation's form 2). One body,
    // heuristics/forced_promotion.cpp; the replies are judged in the same form.
    enum : int { FP_BLACK_WITHOUT_MOVE = 1, FP_ANY_BLACK_REPLY = 2, FP_BLACK_WITHOUT_CHECK = 3 };
    bool CanWhiteForcePromotion(int form = FP_BLACK_WITHOUT_MOVE);
    bool IsBlockedPawnStructure();
    bool IsBishopNearBlackKing(uint8_t bishopSquare, uint8_t kingSquare) const;
    bool CanBishopStepToCentre(uint8_t bishopSquare);
    void RefreshSeaSnakeRegion();
    // The refresh's steps: the parameter block (the triangle move, the
    // pendulum search and the checks of its squares), then the guard map and
    // the idle-pawn list built from that block and its work lists.
    void AnalyseSeaSnakeRegion(struct TSeaSnakeParameters& block, struct TSeaSnakeWork& work);
    void BuildSeaSnakePieceMap(const struct TSeaSnakeParameters& block, struct TSeaSnakeWork& work,
                               std::map<uint8_t, std::map<uint8_t, TSquareList>>& map, TSquareList& squares);
    void PrepareSeaSnakeContainers() { RefreshSeaSnakeRegion(); }
    void ResetTablebaseState();

    // ---- Per-move analysis of a White candidate (search/move_answer_analysis.cpp) ----
    // Plays the move on the node's stack slot and judges Black's replies
    // within a short look-ahead. Result: 0xFFFF the move cannot be played,
    // 127 it repeats a position, 96 + n a reply refutes it, 48 + n a reply is
    // cut off, else the surviving replies (0: none survives). The recording
    // forms use the searches that keep their findings; the count-all forms
    // count every strong officer reply; the root form is the root filter's.
    uint16_t AnalyseCandidateMove(struct TWhiteMoveAnalysis& record, bool bQuickLook, bool bCountUnpinned,
                                  bool bTestSafeCheckReply);
    uint16_t AnalyseCandidateMoveRecording(struct TWhiteMoveAnalysis& record, bool bQuickLook, bool bCountUnpinned,
                                           bool bTestSafeCheckReply);
    uint16_t AnalyseCandidateMoveCountAll(struct TWhiteMoveAnalysis& record, bool bQuickLook, bool bCountUnpinned,
                                          bool bTestSafeCheckReply);
    uint16_t AnalyseCandidateMoveRecordingCountAll(struct TWhiteMoveAnalysis& record, bool bQuickLook,
                                                   bool bCountUnpinned, bool bTestSafeCheckReply);
    uint16_t AnalyseRootCandidateMove(struct TWhiteMoveAnalysis& record, bool bQuickLook, bool bCountUnpinned);
    uint16_t AnalyseMoveAnswers(struct TWhiteMoveAnalysis& record, bool bQuickLook,
                                bool bCountUnpinned) {
        return AnalyseRootCandidateMove(record, bQuickLook, bCountUnpinned);
    }
    // The white pawn on the 7th-rank square promotes without being stopped.
    bool CanWhitePawnOnSquarePromoteSafely(uint8_t square);
    // The watched figure on the square is one the blocked-figure analysis targets.
    bool IsWatchedFigureTargeted(uint8_t square) const;
    // The precalculated data that can serve the position, or null; one use
    // is counted: hand it to a TGlobalRegisterHolder.
    TGlobalRegister* GetNodeGlobalRegister() const;
    // Root-filter helpers (search/root_filter_helpers.cpp): unpinned black
    // defenders and white attackers (kings excepted) of the squares within
    // two steps of the black king; White's quiet moves that threaten a short
    // mate with the moved piece safe; the list cut to the moves a tablebase
    // answer proves winning within the plies left.
    uint8_t CountBlackDefendersOfKingZone();
    uint8_t CountBlackDefendersNearKing() { return CountBlackDefendersOfKingZone(); }
    uint8_t CountWhiteAttackersOfKingZone();
    uint8_t CountWhiteAttackersNearBlackKing() { return CountWhiteAttackersOfKingZone(); }
    uint8_t CountQuietThreatMoves(uint8_t count, const TChessMove* moves);
    uint8_t CountQualifyingQuietMoves(uint8_t count, const TChessMove* moves) {
        return CountQuietThreatMoves(count, moves);
    }
    uint8_t FilterMovesByAnswerMap(TChessMove* moves, uint8_t count, const struct TKnownResultMap& map);
    TKnownResultCount* SelectLiChessMatingMoves(TKnownResultCount* pOut, TChessMove* moves,
                                                uint8_t count, const struct TKnownResultMap& map) {
        return FilterMovesByKnownResults(pOut, moves, count, map);
    }

    // ---- Verdict on a White candidate: Black wins material or gets a
    // counter-chance (board/white_move_verdict.cpp) ----
    // Called on the position before the move; writes the record's
    // m_bMaterialLoss and m_bSacrificeAccepted.
    void AnalyseWhiteMoveForFilter(struct TWhiteMoveAnalysis& record, TChessboard& after);
    // On the position after the move: 2 Black's capture of the moved piece
    // fails (refused, or White mates at once), 1 it leaves a line piece
    // behind White's screen of the king, 0 otherwise.
    uint8_t EvaluateBlackCaptureOfMovedPiece(uint8_t target, uint8_t capturer);
    bool DoAllBlackCapturesAllowSafeCheck(uint8_t square);
    bool CanWhiteRecaptureDecisively(uint8_t square);
    // (heuristics/white_blockade_below.cpp)
    bool IsWhiteBlockadeBelowSquare(int8_t file, int8_t rank);
    // ---- Online tablebase client (online/lichess_client.h) ----
    class CLiChess;

    // ---- Threaded root driver (solver/solve_root_threaded.cpp) ----
    // How many of the first count moves check the black king or threaten
    // mate in one or two moves.
    uint8_t CountForcingWhiteMoves(uint8_t count, const TChessMove* moves);
    // White pawns on ranks 2-7 with a push or a capture that keeps the pins.
    uint8_t CountMobileWhitePawns();
    // Services the threaded driver needs of other subsystems.
    uint8_t ListMobileBlackPieces(uint8_t nIgnored, TSquareList* pList);
    uint8_t ListMobileBlackMen(uint8_t nIgnored, TSquareList* pList) {
        return ListMobileBlackPieces(nIgnored, pList);
    }

    // ---- Black-defence root (search/defence_root.cpp) ----
    // The black node at the root of the analysis of Black's defence (mode 1):
    // every reply is searched, refutations and the best try go to the problem.
    template <int LogMoves> uint8_t FindMateBlackDefenceRoot();

    // ---- White node without entry probes (search/white_node.cpp) ----
    // The white node that asks neither the register nor the precalculated
    // data on entry; after a mate the mating move is in m_zugzwangMateMove.
    template <int LogMoves, int Mode> uint8_t FindMateWhiteNoProbe();
    // Heuristic predicates it needs (heuristics/black_mobility_searches.cpp):
    // after a white pass, a black non-pawn move escapes mate in one (or a
    // quick mate within the plies left, at most 3).
    bool HasBlackMoveAvoidingMateInOne();
    // The instance the sea-snake single-reply list names: the same question.
    template <int Form>
        requires(Form == 2)
    bool HasBlackMoveAvoidingMateInOne() {
        return HasBlackMoveAvoidingMateInOne();
    }
    bool HasBlackMoveAvoidingQuickMate();

    // ---- Black defence judged in the window (gui/) ----
    // Black to move; each makes the replies one ply up on the context's
    // position stack and leaves this position unchanged.
    // 0 a reply is known not to lose, 1 every reply is known to lose (the
    // list holds the longest-resisting ones), 254 not decided.
    uint8_t EvaluateBlackRepliesFromRegister(std::vector<struct TAnnotatedMove>& list, bool bAllMode);
    // 0 a reply escapes, d > 0 every reply loses and d is the longest mate,
    // -1 not decided.
    int16_t EvaluateBlackRepliesFromPrecalculatedData(std::vector<struct TAnnotatedMove>& list, bool bAllMode);
    bool IsReplyKnownToLose(const TChessMove& reply);
    // The castling and en-passant state is what the squares alone imply.
    bool IsStateImpliedBySquares() const;
    // Throws std::runtime_error("Thread stopped") on a stop request.
    TChessMove FindReplyWithFewestMates(TChessMove& outMove, uint16_t depth, const TChessMove* pThreat,
                                        std::vector<struct TDefenceCandidate>* pRanked);
    TChessMove FindLongestResistingReply(TChessMove& outMove, bool bWithWindow);

    // ---- Window services (gui/tablebase_moves.cpp) ----
    // Whether the single-queen-mate reduction lets the precalculated data
    // judge the shown position; sets SH_SINGLEQUEENMATE and the context's
    // single-queen mode (0, 1, or 255 none) as the detection does.
    bool TrySingleQueenMateReduction();

    // ---- predicates after a black reply (board/) ----
    bool CanWhiteCaptureChecker();
    bool IsPinnedPieceCaptureUnanswerable() const;
    bool IsLastMovedPieceCheaplyWon() const;
    bool CanWhiteOfficerReachSquare(int8_t file, int8_t rank) const;
    uint8_t TestLastBlackMoveSquareInParent() const; // 255 none
    uint8_t FindSoleDefendedWhitePiece(uint8_t square) const; // 255 none
    uint16_t CountBlackFreeMaterial() const;
    uint16_t CountBlackFreePieceMaterial() const;
    bool IsBlackPieceNearBlackKing(uint8_t distance) const;
    bool TestPieceGuardingBlackKingZone(uint8_t square);
    bool CanWhitePawnGiveCheck() const;
    bool TestQueenPawnMatePatternOnH7() const;
    bool CanWhiteKeepPromotionThreat(uint8_t square);
    bool IsBlackQueenCheckingRepeatedly(uint8_t checks) const;
    bool HasMateInTwoWithMoveToSquare(uint8_t square);
    bool CanBlackSurviveChecks(uint16_t plies);
    // Services these predicates share with the heuristics.
    uint8_t GenerateWhiteMovesToSquare(TChessMove* moves, uint8_t square) const;
    uint8_t GenerateWhiteMovesToSquareByPieceList(TChessMove* moves, uint8_t square) const;
    // Entries: square, +64 when a pin keeps the piece from acting that way.
    uint8_t ListWhitePiecesSeenBy(uint8_t square, uint8_t* out) const;
    bool IsBlackPieceBlockedIn(int8_t file, int8_t rank) const;
    bool DoesWhitePieceReachBlackKingZone(uint8_t square) const;
    bool IsWhitePromotionSafe(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank);
    bool HasPromotingWhitePawnMove();
    bool HasWhiteSafeCheck();
    // Skips checks that repeat a position of the line; the arguments are unused.
    bool HasWhiteSafeCheckEx(uint8_t unused1 = 255, uint8_t unused2 = 0);

    // ---- Tests after a black reply, part 1 (search/) ----
    // A black knight that can check the white king guards the square (search/knight_cover.cpp).
    bool IsSquareCoveredBySafeBlackKnight(uint8_t square) const;
    // Watched and blocked black figures (search/reply_tests_watched.cpp).
    uint8_t WatchedFigureIndexIfActive(uint8_t square) const; // 255 none
    bool IsWatchedFigureSquare(uint8_t square) const;
    bool IsWatchedFigureUnblocked(uint8_t unused, uint8_t square) const;
    // The same after moving the list entry of the last move's figure along.
    bool UpdateAndTestWatchedFigures(uint8_t unused, uint8_t square);
    // Black to move; the reply's from and to square: 0, 1 or 2.
    uint8_t TestNonWatchedBlockedFigures(uint8_t from, uint8_t to) const;
    // King steps of the black king to c3-f6 over squares White does not
    // attack, capped at 6 (search/reply_tests_centre.cpp). The caches are 64
    // bytes each, filled with 0xFF before the first step.
    uint8_t BlackKingDistanceToCentre();
    uint8_t BlackKingDistanceToCentreNoCapture();
    uint8_t BlackKingCentreDistanceStep(uint8_t square, uint8_t* attacked, uint8_t* distance, uint8_t depth) const;
    uint8_t BlackKingCentreDistanceStepNoCapture(uint8_t square, uint8_t* attacked, uint8_t* distance,
                                                 uint8_t depth) const;
    // White in check after a reply (search/reply_tests_parry.cpp).
    bool CanWhiteParryCheck();
    // 1 with the mover's file and rank in pOutPair (may be null), or 0.
    uint8_t CanWhitePieceInterpose(int8_t file, int8_t rank, uint8_t* pOutPair) const;
    bool CanBlockCheckOnWhiteKing() const;
    uint8_t FindSkeweredWhitePiece() const; // 255 none
    uint8_t CountWhiteKingFlightSquaresKingLifted();
    // White's checking moves onto a square (search/reply_tests_checks.cpp).
    bool CanWhiteMoveToSquareWithCheck(uint8_t square, uint8_t unused = 0);
    uint8_t ListWhiteCheckingMovesToSquare(uint8_t square, TChessMove* moves);
    bool CanWhiteCoverSquare(int8_t file, int8_t rank);
    // A white move not yet played gives check (board/white_move_check_test.cpp):
    // by the piece's own geometry or by the line it opens; promotions by the
    // promoted piece, en passant by both vacated squares.
    bool DoesWhiteMoveGiveCheck(const TChessMove& move) const;
    bool DoesWhitePromotionGiveCheck(const TChessMove& move) const;
    bool DoesEnPassantCaptureGiveCheck(const TChessMove& move) const;
    // The white king stands on a line between the square and a white slider
    // behind it: the king steps off that line onto safe squares.
    uint8_t ListWhiteKingMovesUncoveringSquare(int8_t file, int8_t rank, TChessMove* moves);
    uint8_t ListWhiteKingMovesUnmaskingSquare(int8_t file, int8_t rank, TChessMove* moves) {
        return ListWhiteKingMovesUncoveringSquare(file, rank, moves);
    }

    // ---- tests after a black reply, part 2 (search/) ----
    // Can White, with one move of a piece other than the king, get a piece to
    // attack or stand on the square (search/reply_tests_guards.cpp).
    bool CanWhiteBringGuardToSquare(int8_t file, int8_t rank, uint8_t* unused = nullptr);
    // The same question under the name the reply scoring asks it by.
    bool IsSquareGuardedByOtherWhitePiece(int8_t file, int8_t rank, uint8_t* unused = nullptr) {
        return CanWhiteBringGuardToSquare(file, rank, unused);
    }
    // Pins made by the piece that just moved: 0 none, 1 the pinned piece is
    // covered, 2 it is not; static cover; uncovered lines (search/reply_tests_pins.cpp).
    uint8_t EvaluatePinByLastBlackMove();
    uint8_t EvaluatePinOfWhiteOfficer();
    // A lone white queen is trapped: can White make up for her by promoting
    // a pawn? Hypothetical moves go to the stack slot below; the squares come
    // back as they were (search/reply_scoring.cpp).
    bool CanWhiteReplaceQueen();
    bool IsSquareCoveredByWhitePiece(int8_t file, int8_t rank) const;
    uint8_t TestLineOpenedByLastMove(int8_t file, int8_t rank); // 255 none
    // Safe checks, winning checks, capture class, mate threats
    // (search/reply_tests_threats.cpp). The list ones read the context's
    // current move list.
    uint8_t CollectSafeWhiteChecks(uint8_t unused, TChessMove* out);
    uint8_t CountSafeWhiteChecks(uint8_t unused1 = 0, uint8_t unused2 = 0);
    bool CanWhiteWinPieceByCheck(uint8_t square);
    uint8_t BestWhiteCaptureClass(uint8_t unused, uint8_t flag) const;
    bool HasWhiteMateThreatMove();
    // Forks, queen lines, king-zone coverage, lost pieces (search/reply_tests_forks.cpp).
    uint8_t EvaluateWhiteKnightFork(uint8_t square);
    bool CanWhiteQueenReachCheckLine(int8_t file, int8_t rank);
    static uint8_t ListSliderSquaresNearKing(const TChessboard& position, uint8_t king, uint8_t piece,
                                             uint8_t unused = 0);
    uint8_t FindSingleWhiteOfficer() const; // 255 none
    bool IsWhitePieceLost(uint8_t square);
    // The same test under the forced-mate reply ordering's name.
    bool IsWhitePieceLostWithoutCompensation(uint8_t square) { return IsWhitePieceLost(square); }
    bool HasSafeCheckWithPiece(uint8_t square);
    // Material tests (search/reply_tests_material.cpp).
    bool IsLastMovedPieceEnPrise() const;
    // Undefended officers in the high byte, officers in the low byte.
    uint16_t CountUndefendedWhitePiecesNextToBlackKing() const;
    bool HasBlackPawnLostProtectionNearKing(uint8_t unused = 3) const;
    uint8_t MostValuableLosableWhitePieceNearKing();
    uint8_t MostValuableLosableWhitePieceNearKingBySlider();
    bool CanBlackCoverSquareSafely(int8_t file, int8_t rank, uint8_t unused = 0);
    bool TestSquareAfterHypotheticalMove(uint8_t target, uint8_t from, uint8_t to);
    uint8_t ListPinnedBlackGuardsOfPromotionSquare(int8_t file, uint8_t* out, uint8_t emptied);
    uint8_t ListBlackGuardsOfPromotionSquare(int8_t file, uint8_t* out, uint8_t emptied);
    // Services these tests call (heuristics/approach_and_reach.cpp).
    bool DoesMovedPieceAttackSquare(const TChessMove& move, uint8_t square) const;
    bool CanWhiteTakeArrivingBlackPiece(int8_t file, int8_t rank, uint8_t liftedSquare);
    bool CanWhiteKnightReachSquare(int8_t file, int8_t rank) const;
    bool CanWhitePieceTakeBlackOfficer(uint8_t square);
    // The white piece on the square stands close enough to act on the black king.
    bool DoesWhitePieceBearOnBlackKing(int8_t file, int8_t rank) const;
    bool CanWhiteBishopOrQueenTakeSafely(int8_t file, int8_t rank);
    bool CanWhiteRookOrQueenTakeSafely(int8_t file, int8_t rank);
    // White can take on the square with both squares' pieces lifted and the
    // check set aside.
    bool CanWhiteTakeOnSquareWithTwoLifted(int8_t file, int8_t rank, uint8_t square1, uint8_t square2);

    // ---- Safe move of a white piece (board/white_piece_safe_move.cpp) ----
    // White to move: the piece has a legal move that does not simply lose it
    // (static exchange estimates, nothing played); false for the king.
    bool HasWhitePieceSafeMove(uint8_t square);
    bool CanWhitePieceMove(uint8_t square) { return HasWhitePieceSafeMove(square); }
    bool HasWhitePieceSafeMoveInCheck(uint8_t square);
    // Black, to answer the white move (not made), wins the moved piece.
    bool CanBlackWinPawnMove(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank);
    bool CanBlackWinMinorPieceMove(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank);
    bool CanBlackWinRookMove(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank);
    // A white piece checks the black king from the square: the king cannot
    // take it safely and no black piece can step into the line, en passant
    // included (search/unanswerable_check.cpp).
    bool IsCheckFromSquareUnanswerable(uint8_t square);

    // ---- Capture tests, approach lines and the king fork (board/) ----
    // Black can take on the square (en passant included); with the piece on
    // `square` lifted for the test.
    bool CanBlackCaptureOnSquare(int8_t file, int8_t rank);
    bool CanBlackCaptureWithPieceRemoved(int8_t file, int8_t rank, uint8_t square);
    // White's pieces that can legally take on the square (out: room for 40).
    // The callers name the instances 1 and 2; they share one rule (the texts
    // differ only in naming the en-passant capturer, and the squares that
    // instance 1 is asked about never allow one).
    template <int Form>
    uint8_t ListLegalWhiteCapturers(int8_t file, int8_t rank, uint8_t* out);
    bool IsLoneWhiteHeavyPieceEnPrise();
    uint8_t FindCheapestWhiteCapturer(int8_t file, int8_t rank, uint8_t excluded); // 255 none
    uint8_t FindWhitePieceMaterialThreat(uint8_t square);                           // 255 none
    bool CanWhiteBishopOrQueenCaptureSafely(int8_t file, int8_t rank);
    bool CanWhiteRookOrQueenCaptureSafely(int8_t file, int8_t rank);
    bool CanWhiteTakeOfficerNextToBlackKing();
    uint8_t FindWhiteSliderUnmaskedByLastMove(); // 255 none
    // (target, attacker) pairs of White's winning slider captures through the
    // empty square; the lists need room for 8 pairs each.
    uint8_t ListBlackPiecesWonThroughVacatedSquare(uint8_t square, uint8_t* targets, uint8_t* attackers);
    // The opened-lines collector's name for it.
    uint8_t ListWhiteCapturesThroughSquare(uint8_t square, uint8_t* targets, uint8_t* attackers) {
        return ListBlackPiecesWonThroughVacatedSquare(square, targets, attackers);
    }
    // The same for the squares the last move vacated; room for 16 pairs.
    uint8_t CollectLinesOpenedByLastMove(uint8_t* targets, uint8_t* attackers);
    int8_t EvaluateCaptureThreats(uint8_t count, const uint8_t* squares, const uint8_t* flags, uint8_t extra);
    bool CanBlackPieceApproachWhiteKing(int8_t file, int8_t rank) const;
    bool IsWhiteHeavyPieceBehindSquareNearBlackKing(int8_t file, int8_t rank) const;
    // Within one file (rank) of the black king: the first piece behind the
    // square, away from the king, is a white rook or queen.
    bool IsLineBackedByWhiteHeavyPiece(int8_t file, int8_t rank) const;
    bool CanWhiteKingForkBlackOfficers();
    bool DoesKingSquareForkBlackOfficers(int8_t file, int8_t rank);
    bool CanBlackMeetWhiteKingFork(uint8_t count, const uint8_t* targets, const TChessMove& kingMove);
    bool CanBlackSaveForkedTargets(uint8_t count, const uint8_t* targets);

    // ---- Discovery, recapture, hypothetical-move and last-move tests
    // (board/discovered_check_and_recapture.cpp, board/hypothetical_move_tests.cpp,
    // board/last_move_tests.cpp). Each leaves the position as it found it. ----
    bool CanWhiteGiveDiscoveredCheck();
    // White to move after Black's last move: a legal recapture on its arrival
    // square by a piece of the kind that stood there (or a promotion).
    bool CanWhiteRecaptureLikeForLike();
    // The move (White's, not made) played in place: can Black then take on
    // the square?
    bool CanBlackCaptureAfterWhiteMove(uint8_t square, const TChessMove& move);
    bool CanBlackTakePieceAfterWhiteMove(uint8_t square, const TChessMove& move) {
        return CanBlackCaptureAfterWhiteMove(square, move);
    }
    // The piece on `from` moved to `to` in place: does White then win the
    // black piece on (file, rank)?
    bool CanWhiteWinPieceAfterMove(int8_t file, int8_t rank, uint8_t from, uint8_t to);
    bool DoesWhiteWinMovedPiece(int8_t file, int8_t rank, uint8_t from, uint8_t to) {
        return CanWhiteWinPieceAfterMove(file, rank, from, to);
    }
    // Black can take a white queen, rook, bishop or knight (other than the
    // one on `square`).
    bool CanBlackCaptureWhiteOfficer();
    bool CanBlackCaptureWhiteOfficerExcept(uint8_t square);
    bool CanBlackCaptureWhiteOfficerAfterMove(uint8_t from, uint8_t to);
    // 1: the last move took a piece within three squares of the black king
    // and Black cannot take back.
    uint8_t IsLastCaptureNearBlackKingSafe();
    // 1: the last move brought an undefended black knight or bishop off the
    // rim onto a defended square where it has more room.
    uint8_t IsBlackMinorPieceLeavingRim() const;

    // ---- Node move filter: late scoring predicates, pawn races and the custom probe
    //      (search/filter_late_terms_predicates.cpp, search/filter_late_terms_probe.cpp) ----
    // The white pawn that has just moved from the from rank to the square runs
    // through: no black piece stops it and the black king is out of reach
    // (the first argument is not used).
    bool IsUnstoppableWhitePawn(int8_t unused, int8_t fromRank, int8_t toFile, int8_t toRank);
    // With White's single officer lifted: 0, or 1 (a pawn without a king
    // route, or none) or 255 (the black king's routes to the set's pawns are
    // long). The last route examined goes to `route` (64 bytes: king, first step...).
    uint8_t AreBlackPawnsFarFromKingWithoutOfficer(const TSquareList& pawns, uint8_t* route);
    // The white king, stepped next to the black king's first route step, makes
    // Black's pawns far.
    bool AreBlackPawnsFarAfterKingStep(const TSquareList& pawns, const uint8_t* route);
    // Black to move: every reply leaves White a forced gain within the plies
    // (the middle argument is not used).
    bool DoAllBlackRepliesLoseQuickly(uint8_t plies, uint8_t unused, uint8_t kingLimit);
    // Black to move: every reply onto the square (the pawn taken) leaves White
    // a promotion that Black cannot stop.
    bool DoesPawnSacrificeClearPromotion(uint8_t square);
    // Length of the white king's route to the black king; 255 none.
    uint8_t GetWhiteKingRouteLength();
    // A white pawn below the square on its file is passed (no black pawn in its way).
    bool IsPassedWhitePawnBelow(uint8_t square) const;
    // Black to move: with White's rook and Black's pawns gone, the longest
    // mate in plies over Black's replies in the custom data (1: no reply), or
    // The position is restored; its child slot is overwritten.
    uint16_t ProbeCustomPrecalculatedData();
    // Writes (first step, length) of the white king's route, (-1, -1) none.
    void FindWhiteKingRouteToBlackKing(int8_t* pair);

    // ---- Look-aheads and promotion tests of the reply ordering (board/) ----
    // Can Black, to move at odd `plies`, win `threshold` material (from
    // `balance`) within the plies? With a list: the count of Black's first
    // moves that do, written there (room for every move).
    uint16_t CanBlackForceMaterialGain(uint8_t plies, int16_t threshold, int16_t balance, TChessMove* replies);
    bool CanBlackSavePieceOnSquare(int8_t file, int8_t rank);
    bool CanBlackSavePiece(int8_t file, int8_t rank) {
        return CanBlackSavePieceOnSquare(file, rank);
    }
    // Black to move, a black piece on `square`: some reply keeps it, by
    // moving it to a defended square or by defending it where it stands.
    bool CanBlackSavePieceOnSquare(uint8_t square);
    bool CanWhiteKeepBlackKingOnEdge();
    bool HasWhiteMoveAvoidingBlackMateInOne();
    bool HasWhiteMoveAvoidingBlackMateInTwo();
    // The material search with the king-attack filter, from 5 plies left.
    bool CanWhiteWinMaterialWithKingAttack();
    bool IsMateInTwoBySubSearch() { return CanWhiteWinMaterialWithKingAttack(); }
    // Three white officers bear on the black king's zone and no black officer can move.
    static bool IsBlackKingOverwhelmed(TChessboard& position);
    // The queen move leaves Black only replies back into the zugzwang-triangle
    // pattern, or the first reply that leaves it is mated within 13 plies.
    bool DoesQueenMoveForceZugzwangTriangle(const TChessMove& move);
    bool TestZugzwangTriangleQueenMove(const TChessMove& move) {
        return DoesQueenMoveForceZugzwangTriangle(move);
    }
    bool CanBlackPawnAdvanceToPromotion();
    bool CanBlackPawnPromoteByCapture(uint8_t square);
    // 1, 2: White meets the promotion on the file; 0, 255: it does not.
    uint8_t AnalyseBlackPromotionOnFile(int8_t file, int mode);
    bool IsPromotionMaterialConditionMet();
    uint8_t GenerateWhiteMovesExceptPiece(int8_t file, int8_t rank, TChessMove* moves);
    bool IsKingOrPawnNearFileBelowRank(int8_t file, int8_t ranks) const;
    bool CanWhitePawnAdvanceSafely(int8_t file, int8_t rank);
    bool DidLastMoveHelpBlackPawnRun(uint8_t square);
    bool HasListedBlackPawnFreeRun(const TSquareList& list);
    // Services the lookaheads call.
    uint8_t GetWhiteBestCaptureValue();
    // The material lookahead's names for it and for the promotion exchange.
    uint8_t GetBestWhiteCaptureValue() { return GetWhiteBestCaptureValue(); }
    void EvaluateWhitePromotionExchange(uint8_t* out, int8_t pawnFile, int8_t pawnRank, int8_t file, int8_t rank);
    void EvaluateWhitePromotionSquare(uint8_t* out, int8_t pawnFile, int8_t pawnRank, int8_t file,
                                      int8_t rank) {
        EvaluateWhitePromotionExchange(out, pawnFile, pawnRank, file, rank);
    }
    bool HasWhiteMateByChecks();
    bool CanWhiteTakeOnFirstRankSquare(int8_t file, uint8_t pawnSquare);
    // The promotion tests' names for it and the two safe-move tests below.
    bool CanWhiteTakeOnPromotionSquare(int8_t file, uint8_t pawnSquare) {
        return CanWhiteTakeOnFirstRankSquare(file, pawnSquare);
    }
    // White's answers to the black piece on (file, rank) moving to the
    // target, each marked in its score byte: 0 holds, 1 can be undone, 2 only
    // checks; sorted by the mark.
    uint8_t ListWhiteMovesStoppingBlackMove(int8_t file, int8_t rank, int8_t targetFile, int8_t targetRank, TChessMove* moves);
    // The promotion and pin tests' name for it.
    uint8_t ListWhiteMovesStoppingBlackPawn(int8_t file, int8_t rank, int8_t targetFile,
                                            int8_t targetRank, TChessMove* moves) {
        return ListWhiteMovesStoppingBlackMove(file, rank, targetFile, targetRank, moves);
    }
    // The same answers with White in check: built from White's evasions.
    uint8_t ListWhiteMovesStoppingBlackMoveInCheck(int8_t file, int8_t rank, int8_t targetFile, int8_t targetRank,
                                                   TChessMove* moves);
    // 1 legal, 0 illegal, 255 castling or en passant (play it to know).
    uint8_t ClassifyWhiteMoveLegality(const TChessMove& move);
    // Judged before the move: could Black take the moved piece at once?
    bool CanBlackTakeMovedWhitePiece(const TChessMove& move);
    // ---- Safe checks and winnable black pieces (heuristics/, search/) ----
    bool HasBlackSafeCheck();
    // The two values are passed through unused.
    bool HasWhiteSafeCheckStatic(uint8_t unused1 = 255, uint8_t unused2 = 0);
    // The instance the king-zone control score starts from: the same test.
    template <int Form>
        requires(Form == 2)
    bool HasWhiteSafeCheckStatic() {
        return HasWhiteSafeCheckStatic();
    }
    uint8_t FindWinnableBlackOfficer(); // 255 none
    uint8_t ListWinnableBlackPieces(uint8_t* squares, uint8_t* gains);
    // ---- Black pawn verdicts and pawn sets (heuristics/, board/pawn_counts.cpp) ----
    // 1 runs, 255 doubtful, 254 White stops or wins it, 0 no threat; the flag
    // is raised for a pawn that White holds with a piece alone.
    uint8_t GetBlackPawnRunVerdict(int8_t file, int8_t rank, uint8_t* flag);
    uint8_t AssessBlackPawn(int8_t file, int8_t rank, uint8_t* flag) {
        return GetBlackPawnRunVerdict(file, rank, flag);
    }
    uint8_t GetBlackPawnRunVerdictNoFlag(int8_t file, int8_t rank);
    // 0 harmless or stoppable, 1 threatening, 255 doubtful (the reply
    // ordering's pawn-threat test).
    uint8_t GetBlackPawnThreatVerdict(int8_t file, int8_t rank);
    // 0 harmless or stoppable, 1 threatening, 255 doubtful; a blockade of the
    // promotion square holds while White can still bring a guard to it.
    uint8_t IsBlackPawnThreatening(int8_t file, int8_t rank);
    // The second copy that judges the capture squares: the same behaviour.
    template <int Copy>
        requires(Copy == 2)
    uint8_t IsBlackPawnThreatening(int8_t file, int8_t rank) {
        return IsBlackPawnThreatening(file, rank);
    }
    // After a black pawn's step: the pawn attacks a white officer, or would
    // after a further step.
    bool DoesBlackPawnStepThreaten() const;
    // The black pawn on `square` can come, by pushes and captures, to take on
    // or stand on (file, rank).
    bool CanBlackPawnReachSquare(int8_t file, int8_t rank, uint8_t square) const;
    bool CanBlackPawnReachSquareFrom(int8_t file, int8_t rank, uint8_t square) const {
        return CanBlackPawnReachSquare(file, rank, square);
    }
    // out = {safe, gain}: the pawn's step onto the target is possible and
    // White cannot take there ({1, 8}), else {0, 0}.
    void TestBlackPromotionStep(uint8_t* out, int8_t pawnFile, int8_t pawnRank, int8_t file, int8_t rank);
    bool TestPiecePlacement(uint8_t pieceSquare, uint8_t target);
    // Pawns White can win (marks 1, or 2 when White can also reach the
    // square) and pawns held by a lone white piece.
    void ClassifyBlackPawns(TSquareList& winnable, uint8_t* marks, TSquareList& blocked);
    void CollectBlackPawnsByMobility(TSquareList& mobile, uint8_t* marks, TSquareList& blocked);
    bool HasPawnOrKingAheadOnAdjacentFiles(int8_t file, int8_t rank) const;
    uint8_t CountBlackPawnsNearPromotion(bool thirdRank) const;
    // ---- Black piece distances, pawn chains, white defences and escapes after a pass
    //      (heuristics/black_piece_distance_maps.cpp, black_pawn_chain_walk.cpp,
    //      white_defensive_moves.cpp, escapes_after_pass.cpp) ----
    // Breadth-first distances of the black queen or bishop on `ownSquare` over
    // squares where it would be safe; map entries -1 are not reached. The
    // caller seeds the map and the frontier; the frontier ends empty.
    uint8_t ExpandBlackQueenDistanceMap(int8_t* map, TSquareList64& frontier, uint8_t ownSquare);
    uint8_t ExpandBlackBishopDistanceMap(int8_t* map, TSquareList64& frontier, uint8_t ownSquare);
    uint8_t SpreadBishopMovesFromTarget(int8_t* map, TSquareList64& frontier, uint8_t ownSquare) {
        return ExpandBlackBishopDistanceMap(map, frontier, ownSquare);
    }
    // The knight on `knight` (having come from `previous`) stops the white pawn
    // on (pawnFile, pawnRank) that advances one rank per knight move.
    bool CanBlackKnightCatchWhitePawn(uint8_t knight, int8_t pawnFile, int8_t pawnRank, uint8_t previous);
    bool CanBlackKnightStopWhitePawnStep(uint8_t knight, uint8_t, uint8_t, int8_t pawnFile,
                                         int8_t rank, uint8_t from) {
        return CanBlackKnightCatchWhitePawn(knight, pawnFile, rank, from);
    }
    // The same race for a knight that has made no move yet.
    bool CanKnightReachSquare(uint8_t knight, uint8_t, uint8_t, int8_t file, int8_t rank) {
        return CanBlackKnightCatchWhitePawn(knight, file, rank, kNoSquare);
    }
    // White's pawns (or a rook on the first rank) hold the black pawn on
    // (file, rank): the holding pawns go into `held`, the stopping rook into
    // `rook` (255 none); `rookTest` < 0 skips the rook, else it is the square
    // the rook test leaves out; `skipFirstRank` ignores pawns just below.
    bool TraceBlackPawnCaptureChainFrom(int8_t file, int8_t rank, const TSquareList& known, TSquareList& held,
                                        uint8_t& rook, int8_t rookTest, bool skipFirstRank);
    bool DoesWhiteRookStopLeaveNoDefence(uint8_t from, uint8_t to, uint8_t excluded);
    bool DoesWhiteRookMoveHoldSquare(uint8_t rook, uint8_t target, uint8_t flag) {
        return DoesWhiteRookStopLeaveNoDefence(rook, target, flag);
    }
    // A white pawn diagonally below the square, not in the list; 255 none.
    uint8_t FindWhitePawnGuardOfSquare(int8_t file, int8_t rank, const TSquareList& excluded) const;
    // A white attacker of the square (not king or pawn) is shut in by its own pieces.
    bool IsSquareAttackedByImmobileWhiteFigure(int8_t file, int8_t rank);
    bool FindWhiteMoveForcingQuickMate(TChessMove& out);
    // White in check: the moves that also look after the squares (a, b) and
    // (c, d), sorted by score byte.
    uint8_t ListWhiteEvasionsGuardingSquares(int8_t a, int8_t b, int8_t c, int8_t d, TChessMove* moves);
    // 255 try it on a copy, 1 safe, 0 illegal.
    uint8_t ClassifyWhiteMoveSafety(const TChessMove& move);
    uint8_t IsWhiteMovePieceTakeable(const TChessMove& move);
    bool DoesWhiteMoveCoverSquare(const TChessMove& move, uint8_t square);
    // The black moves toward (file, rank), the piece on `excluded` left out,
    // after which White still does not cover the square.
    uint8_t ListBlackApproachMovesToUncoveredSquare(int8_t file, int8_t rank, TChessMove* moves, uint8_t excluded);
    bool HasBlackPieceReplyAvoidingMateInOne(uint8_t square, bool capturesOnly);
    bool CanBlackPieceAvoidMateInOne(uint8_t square, bool capturesOnly) {
        return HasBlackPieceReplyAvoidingMateInOne(square, capturesOnly);
    }
    bool HasBlackPieceSafeReply(uint8_t square, bool capturesOnly);
    // `excluded` = from * 256 + to.
    bool HasBlackReplyEscapingExcept(uint16_t excluded);
    // ---- Short refutation probe, moves onto a square (board/short_mate_probe.cpp, search/white_play_to_square.cpp) ----
    // White to move: 0 when the probe did not run or showed nothing, else
    // the code of the bounded refutation search (1, 2 refuted; 3 stopped).
    uint8_t ProbeShortMate();
    // Some white piece has a legal move onto `square` (promotions count);
    // `value` keeps the callers' form, only 0 is used.
    bool CanWhitePlayToSquare(uint8_t square, int value);
    // White to move: value of the best piece a 7th-rank pawn promotes to
    // without losing it at once (9 queen), 0 when none can
    // (search/light_promotion_tests.cpp).
    uint8_t BestWhitePromotionValue();
    // ---- Mate by checks (heuristics/mate_by_checks.cpp, board/every_reply_mates.cpp) ----
    bool TryWhiteCheckForMate(TChessMove move);
    bool IsSquareDefendedByBlack(int8_t file, int8_t rank) const;
    bool DoesEveryBlackReplyAllowMateInOne();
    // The two instances the callers name: the same rule, one body.
    template <int Form>
    bool DoesEveryBlackReplyAllowMateInOne() {
        static_assert(Form == 1 || Form == 2);
        return DoesEveryBlackReplyAllowMateInOne();
    }
    bool DoesEveryBlackReplyAllowShortMate();
    // ---- Promotion stops and forked pairs (board/, heuristics/) ----
    bool DoesWhiteMovePinBlackPiece(const TChessMove& move, uint8_t square, uint8_t target);
    bool DoesBlackBreakPinOfPawn(const TChessMove& move, uint8_t pawnSquare, uint8_t target);
    bool DoesWhiteMovePinPieceOffSquare(const TChessMove& move, uint8_t square, uint8_t target) {
        return DoesWhiteMovePinBlackPiece(move, square, target);
    }
    bool IsPinningAnswerRejected(const TChessMove& move, uint8_t pawnSquare, uint8_t target) {
        return DoesBlackBreakPinOfPawn(move, pawnSquare, target);
    }
    bool DoesBlackMoveAttackSquare(uint8_t square, const TChessMove& move) const;
    bool DoesBlackMoveUncoverLineToSquare(const TChessMove& move, uint8_t square) const;
    // The moved black piece attacks the square from its arrival by its own
    // movement (false for an empty from square): the part that the attack
    // and cover tests of a black move share.
    bool DoesBlackPieceAttackFromArrival(uint8_t square, const TChessMove& move) const;
    // The move opens a line of a black rook, bishop or queen behind its from
    // square onto the square, whatever piece moves.
    bool DoesBlackMoveOpenLineToSquare(const TChessMove& move, uint8_t square) const;
    bool CanWhiteTakeOnSquareAfterMove(uint8_t square, const TChessMove& move);
    bool CanWhiteCaptureOnSquareAfterBlackMove(uint8_t square, const TChessMove& move) {
        return CanWhiteTakeOnSquareAfterMove(square, move);
    }
    uint8_t ListBlackCapturesOnSquare(uint8_t square, TChessMove* moves);
    // The promotion-threat test's name for it (Black).
    uint8_t ListBlackMovesOntoSquare(uint8_t square, TChessMove* moves) {
        return ListBlackCapturesOnSquare(square, moves);
    }
    bool IsSquareAttackedByBlackAfterMove(int8_t file, int8_t rank, const TChessMove& move);
    // Moves of other black pieces that come to defend the target and that
    // White cannot take on arrival (the piece on `excluded` stays).
    uint8_t GenerateBlackMovesBringingDefender(int8_t file, int8_t rank, TChessMove* moves, uint8_t excluded);
    // Defenders brought to a that also cover b, then to b covering a.
    uint8_t ListBlackMovesDefendingBothSquares(uint8_t a, uint8_t b, TChessMove* moves);
    uint8_t ListBlackMovesGuardingEachOther(uint8_t a, uint8_t b, TChessMove* moves);
    bool DoesBlackMoveCoverSquare(uint8_t square, const TChessMove& move) const;
    uint8_t ListBlackPieceMovesOffLine(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep, TChessMove* moves);
    bool CanBlackPieceLeaveLineSafely(int8_t file, int8_t rank, int8_t fileStep, int8_t rankStep, uint8_t square);
    // The king-fork test's name for it.
    bool HasBlackMoveOffLineKeepingSquare(int8_t file, int8_t rank, int8_t fileStep,
                                          int8_t rankStep, uint8_t square) {
        return CanBlackPieceLeaveLineSafely(file, rank, fileStep, rankStep, square);
    }
    bool CanBlackPieceAttackSquareAfterMove(uint8_t from, uint8_t target);

    // ---- Relaxation of the special heuristics (heuristics/heuristic_relaxation.cpp,
    //      heuristics/king_edge_relaxation.cpp) ----
    bool IsLoneQueenAgainstBlockedFigures();
    bool DropWatchedMinorFigures();
    bool ReleaseListedWatchedFigures();
    bool IsKingWithinExtEdgeUseful();
    bool IsQuadrantCentreLockedByPawns();

    // ---- Set-up and analysis predicates (board/analysis_predicates.cpp) ----
    bool ChooseKeyWhiteFigure();
    bool TestKeyWhiteFigureCandidate(uint8_t figureSquare, uint8_t blockerSquare);
    bool CanTwoWhiteHeavyPiecesReachSquare(int8_t file, int8_t rank) const;
    bool IsGuardedWhitePawnNextToBlackKing() const;
    bool HasPawnChainNextToBlackKing() const { return IsGuardedWhitePawnNextToBlackKing(); }
    void MarkBlackKingConfinement();
    uint8_t FindWhitePawnCapturerOfSquare(int8_t file, int8_t rank) const; // square, 64 both, 255 none
    bool IsSquareAttackedByFreeWhiteBishop(int8_t file, int8_t rank) const;
    bool HasWhiteSafeCheckOrThreat();
    bool HasWhiteSafeCheckOrTrap() { return HasWhiteSafeCheckOrThreat(); }
    bool IsBlackBishopWithoutDiagonalStep(int8_t file, int8_t rank, uint8_t& out, TSquareList& lineRecord,
                                          uint8_t kingFlag, uint8_t pawnFlag, uint8_t deepFlag, uint8_t d);
    bool CanBlackPieceStepSafely(uint8_t square, uint8_t target) const;
    bool CanBlackWinLastMovedPiece() const;
    bool DoesMoveKeepPromotionGuard(uint8_t from, uint8_t to);
    bool IsLineFreeWithPieceOnSquare(int8_t file1, int8_t rank1, int8_t file2, int8_t rank2, uint8_t code,
                                     uint8_t square);
    bool IsBlackQueenNearlyImmobile(uint8_t square) const;
    // Black can take on the square without allowing a mate in one (node-filter search).
    bool CanBlackCaptureOnSquareWithoutMate(int8_t file, int8_t rank);

    // ---- Start-position predicates of the set-up (heuristics/start_position_predicates.cpp) ----
    int8_t IsQueenAgainstRookPawnsPosition() const;
    bool DetectReductionToGlobalRegister() const { return IsQueenAgainstRookPawnsPosition() != 0; }
    bool IsBishopsAgainstRookPawnsOnly() const;
    uint8_t ComputeKingNearCornerLimit() const;
    uint8_t GetNearCornerLimit() const { return ComputeKingNearCornerLimit(); }
    bool IsBlackKingHemmedNearEdge();
    bool HasWhiteQueenOrBishopOnBlackKingDiagonal() const;
    bool IsSweepingRookPosition();
    bool DetectSweepingWhiteRook() { return IsSweepingRookPosition(); }
    bool IsPinningBlackPieceAgainstKing(uint8_t square) const;
    bool IsWhiteRookReleasingBackRank();
    bool IsSweepingRookPreferred() { return IsWhiteRookReleasingBackRank(); }
    bool CanReachWhiteKingMarchWithin(uint8_t moves, uint8_t unused);
    uint8_t RemoveOneWhiteQueen(uint8_t unused); // the emptied square, 255 none
    uint8_t CountWhiteAttackedSquaresAround(int8_t file, int8_t rank) const;
    uint8_t CountWhiteGuardedSquaresAround(int8_t file, int8_t rank) const {
        return CountWhiteAttackedSquaresAround(file, rank);
    }
    // The king-confinement mark's name for it.
    uint8_t CountWhiteAttackedNeighbours(int8_t file, int8_t rank) const {
        return CountWhiteAttackedSquaresAround(file, rank);
    }
    bool HasWhitePawnPromotionThreat(uint8_t square);
    // The pawn on the 7th rank promotes safely or wins the race
    // (heuristics/white_pawn_race.cpp).
    bool IsWhitePawnRaceWon(uint8_t pawnSquare);

    // ---- Set-up position predicates (heuristics/setup_position_predicates.cpp) ----
    bool IsBlackOfficerEnPrise(uint8_t flag) const;
    bool DoesWhiteMajorCutOffBlackKing() const;
    void UpdateWrongBishopFlag();
    bool IsFixedBlackSquare(uint8_t square) const;
    bool IsBlackKingBoxedByFixedSquares() const;
    bool HasBlackHeavyPieceBehindBlockedPawn() const;
    bool IsWhiteAttackLight() const;
    bool IsWhiteForceLight() const { return IsWhiteAttackLight(); }
    bool IsMateInThreeWithoutFarSecondRankPawn();
    bool AreBlackPawnPushesCoveredByBishop();
    bool IsInnerCornerSquareOpen() const;
    bool IsBlackKingShelteredByOwnMen() const;

    // ---- Board predicates of the node filter and the mobility tests (heuristics/file_and_square_predicates.cpp) ----
    bool IsFileAttackedByBlackAbove(int8_t file, int8_t rank) const;
    uint8_t FindUnattackedSquareNear(uint8_t a, uint8_t b) const; // 255 none
    uint8_t FindSafeSquareInBox(uint8_t a, uint8_t b) const {
        return FindUnattackedSquareNear(a, b);
    }
    bool HasBlackPawnAheadNearFile(int8_t file, int8_t rank) const;

    // ---- Relocation and reach tests (heuristics/relocation_and_reach.cpp) ----
    bool WouldExposeBlackKingWithSquareEmptied(int8_t file, int8_t rank, int8_t toFile, int8_t toRank,
                                               uint8_t emptied);
    // The men the piece on the square defends (white piece) or attacks (black
    // piece); an entry is raised by 64 when a pin stops the piece that way.
    uint8_t ListWhiteMenInReachOf(uint8_t square, uint8_t* out);

    // ---- Start-position tests: the queen-check sub-search and the bishop pocket (board/queen_check_rule.cpp) ----
    int8_t TestDontLetBlackQueenCheckTwice();
    int8_t ShouldLimitBlackQueenChecks() { return TestDontLetBlackQueenCheckTwice(); }
    uint8_t FindMateIgnoringRepeatedQueenChecks();
    // The walk over the empty diagonal squares from (file, rank); path holds a
    // byte per depth, pawns the blocked black pawns met, visited 64 squares
    // and the count in byte 64.
    static bool IsBishopPocketSealed(const uint8_t* squares, int8_t file, int8_t rank, uint8_t* path, uint8_t depth,
                                     TSquareList& pawns, uint8_t* visited);
    // The endgame set-up's name for the pocket walk from the bishop's square.
    bool BuildSeparatedBishopRestriction(int8_t file, int8_t rank, uint8_t* path, uint8_t depth, TSquareList& pawns,
                                         uint8_t* visited) const {
        return IsBishopPocketSealed(m_aSquares, file, rank, path, depth, pawns, visited);
    }

    // ---- Position-core tests the relaxation asks (board/relaxation_tests.cpp) ----
    bool IsBlackKingSurroundedByOwnPieces() const;
    bool HasActiveOfficerGuardedBlackPawn() const;
    bool HasMobileProtectedBlackPawn() const { return HasActiveOfficerGuardedBlackPawn(); }

    // ---- FindForcedMate set-up, its classifier and evaluators, the material rules of the
    //      start-position analysis (heuristics/ffm_classifier.cpp, ffm_class_evaluators.cpp,
    //      material_rules.cpp, promotion_setup_decisions.cpp) ----
    // Class word 0 (no set-up), 1 to 5 or 0x0502 from White's and Black's
    // material and the black king's flights counted with the king lifted.
    uint16_t ClassifyForFindForcedMate(int16_t whiteMaterial, int16_t blackMaterial, uint8_t flights);
    uint16_t ChooseFindForcedMateLevel(int16_t whiteMaterial, int16_t blackMaterial,
                                       uint8_t flights) {
        return ClassifyForFindForcedMate(whiteMaterial, blackMaterial, flights);
    }
    void SetUpFindForcedMateFromClass(uint16_t classWord);
    void SetUpFindForcedMate(uint16_t classWord) { SetUpFindForcedMateFromClass(classWord); }
    bool IsBlackKingExposedToWhiteAttack();
    int16_t AdjustBlackMaterialForPromotions(int16_t blackMaterial) const;
    int16_t AdjustWhiteMaterialForPromotionAndQueen(int16_t whiteMaterial);
    uint8_t CountUnblockedWhitePawns() const;
    // Flood fill of the squares the black king could walk to unattacked.
    void CollectBlackKingRegion(uint8_t square, TSquareList64& list);
    // The black king's region for the main scoring loop: the king's own
    // square first when Black is not in check, then the fill from the king.
    void CollectBlackKingRegion(TSquareList64& list);
    uint8_t CountMenNearBlackKing(uint8_t radius) const;
    bool IsWhiteRookAwayFromBlackKingLines(uint8_t square);
    bool IsWhiteRookIdle(uint8_t square);
    // Appends White's rooks, bishops and knights that a pin does not hold.
    TSquareList& CollectUnpinnedWhiteRooksBishopsKnights(TSquareList& list) const;
    uint16_t EvaluateFFMClassWithoutMaterialEdge(int16_t whiteMaterial, int16_t blackMaterial, uint8_t flights);
    uint8_t EvaluateFFMClassByMaterial(int16_t whiteValue, int16_t blackValue, uint8_t idleRooks);
    uint8_t CountWhiteAttackPotential() const;
    bool CanReachBlackKingLineByRookMove(uint8_t square) const;
    bool IsCorneredBlackKingGuardedByRook();
    // The square from which the piece would next approach the target; 255 none.
    uint8_t GetApproachSquare(uint8_t piece, uint8_t target) const;
    bool CanWhiteStopApproach(uint8_t piece, uint8_t approach);
    // Takes the white queen off (count and table kept right); its square, 255 none.
    uint8_t LiftWhiteQueen();
    void DecideDoubleFFMCycle();
    void AdjustFindForcedMateForPromotion() { DecideDoubleFFMCycle(); }
    bool IsLockedForSingleQueenMate(uint8_t unused);
    // The window's name for it.
    bool IsSingleQueenMateCandidate() { return IsLockedForSingleQueenMate(0); }

    // ---- Sea-snake pattern: detection, position analysis and pendulum search (heuristics/sea_snake_*.cpp) ----
    // 1 when some first white move of the list leads into the pattern; the
    // problem's move set and the context's record, route and lists then
    // hold the kept candidate's data.
    uint8_t DetectSeaSnakePattern(uint8_t count, TChessMove* moves);
    // The pattern after one white move and Black's forced reply.
    bool DetectSeaSnakePatternAfterForcedReply();
    bool DetectSeaSnakeByReplies() { return DetectSeaSnakePatternAfterForcedReply(); }
    bool DetectSeaSnakePatternAfterOneMove() { return DetectSeaSnakePatternAfterForcedReply(); }
    uint8_t ListWhiteMovesForcingSingleReply(TChessMove* out);
    bool HasBlackPawnRunningToPromotion();
    bool HasRunningBlackPawn() { return HasBlackPawnRunningToPromotion(); }
    bool CanBlackPawnRunToPromotion(uint8_t square);
    bool IsQueenAndKnightAgainstUncrowdedKing() const;
    bool DetectQueenAndKnightPattern() const { return IsQueenAndKnightAgainstUncrowdedKing(); }
    // The record of this position (pendulum square 2 is 255 when there is
    // no pattern); the position is left as it was.
    struct TSeaSnakeParameters& AnalyseSeaSnakeLine(struct TSeaSnakeParameters& out, uint8_t* auxBlock,
                                                     std::vector<struct TSeaSnakeRouteStep>& route);
    bool CollectSeaSnakeTempoPieces(const struct TSeaSnakeParameters& record, TSquareList& keyWhite,
                                    TSquareList& guards, TSquareList& pawns, TSquareList& loose,
                                    std::map<uint8_t, std::map<uint8_t, TSquareList>>& map,
                                    std::vector<struct TSeaSnakeRouteStep>& route, struct TSeaSnakeParameters& out);
    uint8_t FindPinnedBlackRookForSeaSnake(const struct TSeaSnakeParameters& record);
    bool DoesPinnedRookBlockKingRoute(uint8_t rook, uint8_t present, uint8_t other);
    bool BuildBishopTempoRoute(uint8_t square, uint8_t rook, const struct TSeaSnakeParameters& record,
                               std::vector<struct TSeaSnakeRouteStep>& route);
    bool CanWhitePawnStillAct(uint8_t square) const;
    void ListBlackPawnsBesideBoxedBishops();
    struct TSeaSnakeParameters& FindSeaSnakePendulum(struct TSeaSnakeParameters& out, uint8_t depth,
                                                      TSquareList& keyWhite, TSquareList64& frozen,
                                                      TSquareList& guards, TSquareList& mateSquares,
                                                      TSquareList& loose, TSquareList& pawnChain,
                                                      TSquareList& pawnMates, int8_t& level, uint8_t afterPass);
    bool ListBlackBishopSafeSquares(int8_t file, int8_t rank, TSquareList& available, TSquareList& keyWhite,
                                    TSquareList& guards, const TSquareList& mateSquares, const TSquareList64& frozen);
    bool DoesBishopTrialAllowMate(uint8_t home, uint8_t square, TSquareList& keyWhite);
    bool DoesRookLineAllowMate(uint8_t home, uint8_t square);
    bool IsSquareSafeForBlackPiece(int8_t file, int8_t rank, TSquareList& keyWhite, TSquareList& guards,
                                   const TSquareList64& frozen);
    static bool IsWhiteLinePieceWalledIn(const TChessboard& b, int8_t file, int8_t rank, int8_t targetFile,
                                         int8_t targetRank);
    static bool IsPinnedToBlackKingBy(const TChessboard& b, int8_t file, int8_t rank, int8_t pinnerFile,
                                      int8_t pinnerRank);
    uint8_t FindWhitePawnPromotingBesideBishop(uint8_t bishop) const;
    bool HasBlackPieceFreeNeighbourSquare(uint8_t square) const;
    bool IsBlackStalematedWithoutPiece(uint8_t square);
    bool CollectKeyWhitePiecesAroundBlackKing(TSquareList& keyWhite, const TChessMove& move);
    // Position tests of the analysis.
    bool IsSeaSnakeCandidatePosition();
    uint8_t FindWhiteKingTriangleSquare();
    uint8_t DoesWhiteMateWithoutPiece(uint8_t square);
    bool CollectSharedTargetSquares(uint8_t a, const TSquareList& pieces, std::map<uint8_t, TSquareList>& map);
    bool CollectWhitePieceGuardDuties(uint8_t a, const TSquareList& pieces,
                                      std::map<uint8_t, TSquareList>& map) {
        return CollectSharedTargetSquares(a, pieces, map);
    }
    // The rook's neighbour scan of the pendulum search (heuristics/sea_snake_pendulum.cpp).
    uint8_t ScanBlackRookRegion(int8_t file, int8_t rank, TSquareList& squares, TSquareList& keyWhite,
                                TSquareList& guards, const TSquareList64& frozen);
    // Per-piece services of the analysis (heuristics/sea_snake_piece_services.cpp).
    bool IsBlackPieceFrozen(uint8_t square, uint8_t depth, TSquareList& keyWhite, TSquareList& mateSquares,
                            TSquareList& pawnMates, int8_t& level);
    bool FindWhiteMatingMove();
    uint8_t CountBlackDefensiveOfficerMoves();
    void ListPieceTargetSquares(uint8_t square, TSquareList& out);
    // The analysis' approach-square block (heuristics/sea_snake_analysis.cpp).
    void BuildSeaSnakeAuxBlock(uint8_t* block, struct TSeaSnakeParameters& record, TSquareList& keyWhite,
                               uint8_t unused, TSquareList& guards, TSquareList& pawns,
                               std::map<uint8_t, TSquareList>& localMap);
    // Services of other set-up parts.
    bool PrefersVerifiedFindForcedMate(int16_t whiteMaterial, int16_t blackMaterial, uint8_t flights);
    bool IsVerifiedFindForcedMateCase(int16_t whiteMaterial, int16_t blackMaterial,
                                      uint8_t flights) {
        return PrefersVerifiedFindForcedMate(whiteMaterial, blackMaterial, flights);
    }
    bool IsBlackHeavyPieceHemmedIn();
    bool IsFindForcedMateVetoCandidate() { return IsBlackHeavyPieceHemmedIn(); }
    bool HasForcedMateByFilteredMoves(uint16_t moves, uint8_t mode);
    bool ConfirmFindForcedMateVeto(uint16_t moves, uint8_t mode) {
        return HasForcedMateByFilteredMoves(moves, mode);
    }
    uint8_t HasWhiteMinorPieceShutIn() const;
    int16_t ScoreControlAroundBlackKing();

    // ---- Services of other subsystems the relaxation asks ----
    bool HasWhiteQueenSafeCheck();
    bool IsMatingSetupFeasible();
    uint8_t CountWhitePiecesWithinFourOfBlackKing() const;
    uint8_t IsBlockedPawnWallPattern();

    // ---- Capture lists, tracked piece and one-move mate probes (heuristics/capture_lists_and_mate_probes.cpp) ----
    // Only the captures of the white piece on the square, no legality test.
    uint8_t GenerateWhitePiecePseudoMoves(uint8_t square, TChessMove* moves);
    uint8_t FindTrackedPieceSquare(const TTrackedPieceRecord& record) const;
    bool DoesWhiteSliderAimThroughOnePiece(uint8_t square) const;
    bool IsSliderPinningOrMaskedOnBlackKing(uint8_t square) const {
        return DoesWhiteSliderAimThroughOnePiece(square);
    }
    bool IsWhiteMoveMate(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank);
    bool DoesWhiteMoveMateInOneOrTwo(uint8_t from, uint8_t to);
    bool DoesWhiteFlaggedMoveMateInOneOrTwo(uint8_t from, uint8_t to, uint8_t flags);
    bool DoesWhiteCastlingMateInOneOrTwo(uint8_t, uint8_t, uint8_t to);

    // ---- Register-backed short mate tests (register/short_mate_store_tests.cpp, heuristics/) ----
    // Store only when the guards of the temporary register allow it.
    void StoreShortMateVerdict(uint16_t plies, bool bMate);
    bool FindMateInTwoAndStore();
    bool FindMateInThreeByChecksAndStore();
    bool FindMateInThreeByForcingMovesAndStore();
    bool HasMateInTwoByChecks();
    // The short searches' name for the fast mate-in-two test.
    bool HasQuickMatePattern() { return HasMateInTwoByChecks(); }
    bool FindForcingMateInFiveAndStore();

    // ---- Pawn promotion race (heuristics/pawn_promotion_race.cpp) ----
    bool CanWhitePawnPromoteInTime(uint8_t square);
    // ---- Promotion tests (heuristics/pawn_promotion_race.cpp) ----
    // Static races, no move played. A pawn on the given file and rank that
    // no black piece can catch or block.
    bool IsRunningWhitePawn(int8_t file, int8_t rank) const;
    bool CanPassedWhitePawnPromoteInTime() const;
    // pFlag (when given) ends 1 when every pawn that gets through stays near
    // the black king, 0 otherwise; untouched without white pawns.
    bool HasPromotableWhitePawn(uint8_t* pFlag);

    // ---- White-king placement: decisive-move and black defence tests (heuristics/decisive_moves.cpp) ----
    // The black move just played is passed as from | to << 8. With a list,
    // every winning white king move's destination is collected.
    template <int K>
    bool HasWhiteDecisiveMove(uint32_t blackMove, TSquareList* pList, const TTrackedPieceRecord* pRecord);
    // Black to move: some reply other than taking the last move back escapes.
    bool HasBlackDefenceAgainstMateInThree(uint32_t blackMove);
    bool HasBlackDefenceAgainstMateInTwo(uint32_t blackMove);
    bool DoesMoveLeaveWhitePiecePinned(TChessMove move);
    // White to move mates within the plies left, at most nine of them looked
    // at; above three plies the register-backed short searches answer.
    bool IsMateWithinNinePlies();
    // Services of the king's square tests (board/pawn_capture_from_square.cpp,
    // heuristics/caged_black_king.cpp).
    bool CanBlackPawnCaptureFromSquare(uint8_t square) const;
    bool IsBlackKingCagedByWhitePawns() const;
    // Shortest king route over an allowed-square map (0 forbidden, 255 only
    // once the black pawns diagonally above are taken, else allowed), with
    // optional step lists; its length (start and target counted), the bound
    // passed in when nothing shorter exists, or 255 (heuristics/king_routes.cpp).
    uint8_t FindKingRoute(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank, const uint8_t* allowed,
                          uint8_t* route, uint8_t depth, const TLockedSquareListMap* pSteps, uint8_t bound) const;
    // Target square of the white king near the tracked piece's squares A and
    // B; 255 none (heuristics/king_target_square.cpp).
    uint8_t FindWhiteKingTargetSquare(uint8_t squareA, uint8_t squareB, const TTrackedPieceRecord& record);
    // The route record's name for the target search.
    uint8_t FindRouteTargetSquare(uint8_t squareA, uint8_t squareB, const TTrackedPieceRecord& record) {
        return FindWhiteKingTargetSquare(squareA, squareB, record);
    }
    // The white king put on the square (a piece there taken off), Black to
    // move: every black reply loses (heuristics/king_placement.cpp).
    bool AreBlackRepliesMatedWithWhiteKingOn(int8_t file, int8_t rank, const TTrackedPieceRecord& record,
                                             TSquareList* pScratch);

    // ---- Start-position pattern counts (heuristics/start_position_patterns.cpp) ----
    uint8_t CountWhitePawnsOnSeventhRank() const;
    uint8_t CountWhitePawnsOnSeventh() const { return CountWhitePawnsOnSeventhRank(); }
    uint8_t CountAdvancingWhitePawnsOnSeventhRank() const;
    uint8_t CountPromotableWhitePawnsOnSeventh() const {
        return CountAdvancingWhitePawnsOnSeventhRank();
    }
    uint8_t CountBlackPawnsNextToBlackKing() const;
    uint8_t CountWhitePawnsNearBlackKing() const;
    uint8_t CountWhitePawnsBelowBlackKing() const { return CountWhitePawnsNearBlackKing(); }
    uint8_t CountBlackKingOuterRingSafeSquares() const;
    uint8_t CountSafeOuterRingSquares() const { return CountBlackKingOuterRingSafeSquares(); }
    uint8_t CountBlackRooksGuardingWhiteKingZone() const;
    uint8_t CountBlackRooksGuardingKingZone() const;
    uint8_t CountBlackKingNeighboursOnWhiteRookLines() const;
    TSquareList& ListWhiteNonPawnGuardsOfBlackKingZone(TSquareList& list, uint8_t unused = 0) const;
    TSquareList& ListWhiteGuardsOfKingNeighbours(TSquareList& list, uint8_t unused = 0) const {
        return ListWhiteNonPawnGuardsOfBlackKingZone(list, unused);
    }
    TSquareList& ListWhiteLineGuardsOfBlackKingZone(TSquareList& list, uint8_t unused = 0) const;
    TSquareList& ListWhiteSliderGuardsOfKingNeighbours(TSquareList& list,
                                                       uint8_t unused = 0) const {
        return ListWhiteLineGuardsOfBlackKingZone(list, unused);
    }
    TSquareList& FindCapturableSoleGuardOfBlackKingZone(TSquareList& list, uint8_t unused = 0);
    TSquareList& FindWeakLoneGuardOfKingZone(TSquareList& list, uint8_t flag = 0) {
        return FindCapturableSoleGuardOfBlackKingZone(list, flag);
    }
    bool CanBlackTakeListedPiece(const TSquareList& list) const;
    bool CanBlackWinListedGuard(const TSquareList& list) const {
        return CanBlackTakeListedPiece(list);
    }
    bool IsBlackKingCagedByPawnsOrBishop();
    // Pair of squares, or null for the sea-snake pair.
    void RemoveWatchedFiguresOnSquares(const uint8_t* pair);

    // ---- White piece check test (heuristics/white_piece_check_test.cpp) ----
    bool CanWhitePieceGiveCheck(uint8_t square);
    bool HasWhitePieceLegalMove(uint8_t square);

    // ---- Crushing double-check test (heuristics/crushing_double_check.cpp) ----
    bool HasCrushingDoubleCheck();
    // The start analysis' name for it (flag 0: the plain form).
    bool DetectSurroundedKingPattern(uint8_t) { return HasCrushingDoubleCheck(); }

    // ---- Forced lines, promotions and material of the candidate tests (heuristics/) ----
    // White to move: mate at once, a queen promotion Black cannot take, or a
    // move after which every reply leads to such a position, Level 1 to 4
    // (the fourth without the reply search).
    template <int Level> bool IsMateOrSafeQueenPromotion();
    // A black piece (not one the context ignores, nor the one on `square`)
    // blocks or reaches the white pawn's file ahead of it.
    bool CanBlackStopWhitePawn(int8_t file, int8_t rank, uint8_t square);
    // The black pawn that has just moved attacks a white officer, or will
    // after an advance White cannot stop.
    bool DoesBlackPawnThreatenWhiteOfficer();
    // Black pawns other than the one on `square` that can step or take.
    uint8_t CountOtherMobileBlackPawns(uint8_t square);
    // The black piece (no pawn unless `pawnCounts`) the white line piece on
    // `square` pins against the black king; 0 when none.
    uint8_t GetBlackPiecePinnedBy(uint8_t square, bool pawnCounts = false) const;
    // The dearest white piece Black can take at once (0 when none).
    uint8_t GetBlackBestCaptureValue();
    // The best gain of a black pawn promoting from the 2nd rank (0 when none).
    uint8_t GetBlackPawnPromotionGain();
    // out = {possible, gain} of the black pawn's queen promotion on the square.
    void EvaluateBlackPromotionExchange(uint8_t* out, int8_t pawnFile, int8_t pawnRank, int8_t file, int8_t rank);
    // White wins `target` material (from `balance`) within the plies and
    // Black keeps no officer; plies odd: White to move.
    bool CanWhiteWinMaterial(uint8_t plies, int16_t target, int16_t balance);
    // The promotions of the pawn on P that attack T: a knight (1), or queen
    // and rook or bishop (2) over a free line; 0 otherwise.
    uint8_t GetPromotionMovesAttackingSquare(int8_t pawnFile, int8_t pawnRank, int8_t file, int8_t rank,
                                             int8_t targetFile, int8_t targetRank, TChessMove* moves);
    // White moves that bring a piece to bear on the first-rank square of
    // file `file`, or open a line onto it; the list needs room for every move.
    uint8_t GenerateWhiteMovesControllingPromotionSquare(int8_t file, TChessMove* moves);
    // Some such move puts its piece where Black cannot take it.
    bool CanWhiteControlPromotionSquareSafely(int8_t file);
    bool HasWhiteUntakeableGuardingMove(int8_t file) {
        return CanWhiteControlPromotionSquareSafely(file);
    }
    // Some white move of a piece other than the one on `square` lands where
    // Black cannot take it.
    bool HasWhiteSafeMoveExceptPiece(uint8_t square);
    bool HasWhiteUntakeableMove(uint8_t file) { return HasWhiteSafeMoveExceptPiece(file); }
    // The black queen on the square checks from a square White cannot take.
    bool CanBlackQueenGiveSafeCheck(uint8_t square);
    bool CanBlackQueenCheckSafely(uint8_t square) { return CanBlackQueenGiveSafeCheck(square); }
    // The square between kings in opposition on a file or rank; 0 when none.
    uint8_t FindSquareBetweenKingsInOpposition() const;
    uint8_t GetSquareBetweenKings() const { return FindSquareBetweenKingsInOpposition(); }

    // ---- Heuristic predicates, part A: safe checks, mates by checks, promotions,
    //      black mobility and reply verdicts (heuristics/) ----
    // Safe checks (heuristics/safe_check_searches.cpp). With Black to move the
    // searches pass first (callers ask only when Black is not in check).
    bool IsWhiteKingStepDiscoveringCheck(const TChessMove& move) const;
    // Only an unmarked black pawn (0x82) takes en passant here.
    bool IsWhiteCheckSafe(uint8_t arrival);
    bool IsRepetitionOnPath() const;
    uint8_t GenerateWhiteSafeChecks(uint8_t unused, TChessMove* out);
    uint8_t CountWhiteSafeChecksStatic();
    bool HasWhitePieceSafeCheck(uint8_t square);
    bool HasWhitePieceSafeCheckEx(uint8_t square);
    uint8_t CountWhitePieceSafeChecks(uint8_t square);
    uint8_t CountBlackSafeChecks();
    // The direct and discovered checks of one white piece, in the order of
    // GenerateWhiteCheckingMoves (board/checking_moves.cpp).
    uint8_t GenerateWhitePieceCheckingMoves(uint8_t square, TChessMove* moves);
    // The legal ones among them.
    uint8_t GenerateCheckingMovesOfWhitePiece(uint8_t square, TChessMove* moves) {
        return RemoveIllegalWhiteMoves(moves, GenerateWhitePieceCheckingMoves(square, moves));
    }
    // Mate by checks (heuristics/mate_by_checks.cpp): FindWhiteMateByChecks
    // keeps the deciding move in the context's m_foundMateMove.
    bool FindWhiteMateByChecks();
    bool TryWhiteCheckForMateAndKeep(TChessMove move);
    // The checking candidates when White is not in check, handed one by one
    // to the test; pawnsOnly leaves out the other pieces' direct checks.
    bool ForEachWhiteCheckCandidate(bool (TChessboard::*test)(TChessMove), bool pawnsOnly);
    // Black mobility after a white pass (heuristics/black_mobility_searches.cpp).
    uint8_t CountBlackPiecesAvoidingMateInOne();
    uint8_t CountBlackOfficersAvoidingMateInOne();
    uint8_t HasBlackOfficerAvoidingMateInOne();
    uint8_t HasBlackOfficerAvoidingMateInOneAfterPass() {
        return HasBlackOfficerAvoidingMateInOne();
    }
    uint8_t HasMobileBlackOfficer();
    uint8_t FindMobileBlackOfficer() { return HasMobileBlackOfficer(); }
    uint8_t CountMobileBlackOfficers();
    // The mobile officers counted up to Cap (the sea-snake entry test asks
    // whether at most one officer can move, so its instance 2 counts to two).
    template <int Cap>
        requires(Cap == 1 || Cap == 2)
    uint8_t HasMobileBlackOfficer() {
        return Cap == 1 ? HasMobileBlackOfficer() : CountMobileBlackOfficers();
    }
    bool HasMobileBlackPiece();
    bool HasMobileBlackNonKingPiece();
    // With the flag 0 a pawn's non-capturing moves are dropped first.
    uint8_t CountMobileBlackPieces(bool bCountPawnPushes, uint8_t unused = 0);
    uint8_t CountMobileBlackPiecesWithoutPawnPushes();
    uint8_t CountBlackMenWithMovesNoPawnPushes() {
        return CountMobileBlackPiecesWithoutPawnPushes();
    }
    uint8_t ListMobileBlackPiecesWithoutPawnPushes(uint8_t nIgnored, TSquareList* pList);
    uint8_t ListBlackMenWithMovesNoPawnPushes(uint8_t nIgnored, TSquareList* pList) {
        return ListMobileBlackPiecesWithoutPawnPushes(nIgnored, pList);
    }
    uint8_t CountBlackPiecesWithSafeMove();
    // As above, the watched figures of SH_DONTLETFIGUREUNBLOCK left out.
    uint8_t CountBlackPiecesWithSafeMoveDLFU();
    // Watched officers are left out unless their figure is an extra watched one.
    uint8_t CountUnwatchedBlackOfficersWithSafeMove();
    bool HasBlackPieceWithSafeMove();
    uint8_t ListBlackPiecesWithSafeMoveExceptPawnPushes(uint8_t nIgnored, TSquareList* pList);
    uint8_t ListBlackPiecesWithSafeMove(uint8_t nIgnored, TSquareList* pList);
    uint8_t ListMobileBlackMenByUsefulMove(uint8_t nIgnored, TSquareList* pList) {
        return ListBlackPiecesWithSafeMove(nIgnored, pList);
    }
    // One black piece (heuristics/black_mobility_searches.cpp).
    bool IsBlackPieceMobile(int8_t file, int8_t rank);
    // The white-move verdict's name for it.
    bool IsBlackPieceMobileByKind(int8_t file, int8_t rank) {
        return IsBlackPieceMobile(file, rank);
    }
    // A black bishop, rook, queen or knight on the square has a move; false
    // for any other piece.
    bool CanBlackFigureMove(uint8_t square);
    bool HasBlackPieceMoveAvoidingMateInOne(uint8_t square);
    // Black-reply verdicts (heuristics/black_reply_verdicts.cpp): 1 one
    // escaping reply (stored), 0 none or several, 2 none after a reply.
    // Form 2 also lets a checking sacrifice refute a reply.
    template <int Form = 1> uint8_t FindOnlyBlackDefence(TChessMove* pOut);
    uint8_t FindOnlyBlackDefenceDeep(TChessMove* pOut);
    bool HasSingleSafeBlackDefence(TChessMove* pOut);
    bool FindSingleBlackDefence(TChessMove* pOut) { return HasSingleSafeBlackDefence(pOut); }
    uint8_t FindOnlyBlackReplyAgainstMateInOne(TChessMove* pOut, int excluded);
    bool AreAllBlackRepliesMatedQuickly();
    // The cut-off predicates' name for the same rule after a white check.
    bool DoesEveryBlackReplyAllowShortMateAfterCheck() { return AreAllBlackRepliesMatedQuickly(); }
    // The king-edge pawn exemption asks the same test after its white check by
    // this name; the overload with a bound is the register test above.
    bool AreAllBlackRepliesMated() { return AreAllBlackRepliesMatedQuickly(); }
    // Every reply but the quiet moves of one piece (the sea snake's, else the
    // move's) is mated quickly.
    bool AreOtherBlackRepliesMated(const TChessMove* pMove);
    // White to move: a quick mate, a white move that leaves Black nothing but
    // the given reply (from * 256 + to), or an officer capture after which
    // only the tracked piece's quiet moves escape a quick mate; with a list,
    // the destinations of such king moves.
    bool HasWhiteMoveForcingGivenReply(uint16_t reply, TSquareList* pKingSquares, const TTrackedPieceRecord* pTracked);
    // Threat, en-prise and reply-scoring tests (heuristics/threat_and_en_prise_tests.cpp).
    // Black to move, not in check: White would mate in one (two) moves if
    // Black passed; false when Black is in check.
    bool DoesWhiteThreatenMateInOne();
    bool DoesWhiteThreatenMateInTwo();
    bool HasWhiteMoveThreateningMateInOne();
    uint8_t ScoreBlackRepliesForEscape(uint8_t count, TChessMove* replies);
    bool IsBlackReplyDangerous();
    // Shared bodies of the plain and the guard-pawn forms.
    uint8_t ScoreBlackRepliesForEscapeImpl(uint8_t count, TChessMove* replies, bool bGuardPawn);
    bool IsBlackReplyDangerousImpl(bool bGuardPawn);
    // ---- FindForcedMate small stages and mate-threat predicates
    //      (search/ffm_small_stages.cpp, search/ffm_threat_predicates.cpp) ----
    // Stages: append behind the first `count` entries the moves of one kind
    // that pass their test and are not listed yet; the new count. The First
    // forms stop at the first move appended.
    uint8_t AppendWhiteQueenAndCheckerCaptures(uint8_t count, TChessMove* list);
    uint8_t AppendFirstWhiteQueenOrCheckerCapture(uint8_t count, TChessMove* list);
    uint8_t AppendWhiteMateInOneThreatMoves(uint8_t count, TChessMove* list);
    uint8_t AppendFirstWhiteMateInOneThreatMove(uint8_t count, TChessMove* list);
    uint8_t AppendWhitePawnMateThreatMoves(uint8_t count, TChessMove* list);
    // The root's candidate lists' name for the same stage.
    uint8_t AppendWhitePawnMateInOneThreatMoves(uint8_t count, TChessMove* list) {
        return AppendWhitePawnMateThreatMoves(count, list);
    }
    uint8_t AppendFirstWhitePawnMateThreatMove(uint8_t count, TChessMove* list);
    uint8_t AppendWhiteBishopMateThreatMoves(uint8_t count, TChessMove* list);
    uint8_t AppendFirstWhiteBishopMateThreatMove(uint8_t count, TChessMove* list);
    uint8_t AppendCapturesNearBlackKing(uint8_t count, TChessMove* list);
    uint8_t AppendMovesAgainstLoneBlackQueen(uint8_t count, TChessMove* list);
    uint8_t AppendWhiteThreatOrKingRestrictingMoves(uint8_t count, TChessMove* list);
    // Black to move: after a black pass White mates by checks, in three with
    // a checking second move, in three, in four, in five; false in check.
    bool DoesWhiteThreatenMateByChecks();
    bool DoesWhiteThreatenMateInThreeByChecks();
    bool DoesWhiteThreatenMateInThree();
    bool DoesWhiteThreatenMate();
    bool DoesWhiteThreatenMateInFive();
    // The piece on the square (a black knight, or a rook, bishop or queen of
    // either colour) attacks a square of the black king's zone along a free line.
    bool DoesPieceReachBlackKingZone(int8_t file, int8_t rank) const;
    // After a white move, Black to move: Black can take the moved piece; false
    // for pawn and king moves, captures of officers and with much white
    // material (search/ffm_threat_predicates_position.cpp).
    bool CanBlackCaptureMovedWhitePiece();
    bool CanBlackTakeLastMovedWhitePiece() { return CanBlackCaptureMovedWhitePiece(); }

    // ---- Forcing look-aheads of the node move filter and of the reply
    //      judgement: check lines, key-square searches, short mates with
    //      extensions (heuristics/forcing_check_lines.cpp,
    //      heuristics/key_square_searches.cpp,
    //      heuristics/short_mates_with_extensions.cpp) ----
    // Replies arriving on `excluded` (255 none) are left out of the escape test.
    bool FindForcingCheckLine(uint8_t excluded);
    bool CanForceWithSafeChecks(uint8_t moves);
    uint8_t GenerateWhiteSafeChecksNoRepetition(TChessMove* out);
    bool DoesCheckingCaptureKeepSquare(uint8_t square, TChessMove move);
    bool FindKeySquareWin(uint8_t moves);
    bool KeySquareSearchA(uint8_t moves) { return FindKeySquareWin(moves); }
    bool CanReachKeySquareWin(uint8_t moves);
    bool FindKeySquareWinGuardPawn(uint8_t moves);
    bool KeySquareSearchB(uint8_t moves) { return FindKeySquareWinGuardPawn(moves); }
    bool CanReachKeySquareWinGuardPawn(uint8_t moves);
    bool FindKeySquareWinExtended(uint8_t moves);
    bool KeySquareSearchC(uint8_t moves) { return FindKeySquareWinExtended(moves); }
    uint8_t ScoreBlackRepliesForEscapeGuardPawn(uint8_t count, TChessMove* replies);
    bool IsBlackReplyDangerousGuardPawn();
    // Squares with the top bit set mean none; a tracked piece reaching the
    // stop square counts as won for White.
    bool FindMateWithExtensions(uint16_t plies, uint8_t trackedSquare, uint8_t stopSquare);
    // The sea-snake reply test's name for it.
    bool CanWhiteMateWithinPlies(uint16_t plies, uint8_t trackedSquare, uint8_t stopSquare) {
        return FindMateWithExtensions(plies, trackedSquare, stopSquare);
    }
    // On the position after a white move; `ancestor` is Black to move above it.
    uint8_t HasThreatAfterBlackPassInAncestor(const TChessboard& ancestor);
    bool HasMateOrSingleEscapeCheck(uint8_t from, uint8_t to);
    // The sea-snake reply test's name for it.
    bool HasDecisiveWhiteCheck(uint8_t from, uint8_t to) { return HasMateOrSingleEscapeCheck(from, to); }
    uint8_t KeepBlackRepliesEscapingQuickMate(TChessMove* replies, uint8_t count);
    // Quick-mate tests of the quicker-mate driver (heuristics/quick_mate_candidates.cpp).
    bool DoesWhiteMoveForceQuickMate(TChessMove move);
    bool HasWhiteKingOppositionMoveForcingMate();
    bool HasKingOppositionQuickMate() { return HasWhiteKingOppositionMoveForcingMate(); }
    // White's moves that check or would mate quickly if Black passed, and
    // the squeezes that leave Black's king without room.
    uint8_t CollectWhiteThreatMoves(TChessMove* out);
    // The safe captures on the square after which White threatens mate in
    // two, appended unless listed.
    uint8_t AppendWhiteCapturesThreateningMate(uint8_t square, uint8_t count, TChessMove* moves);
    // White moves only its queen (and may pass once, bTryPass) to bring back
    // the target squares with the other side to move, or to win the black
    // queen, whatever Black replies; the line is appended to `tree`
    // (heuristics/queen_tempo_proof.cpp). bKingReplies is handed down only.
    bool ProveQueenTempoManoeuvre(uint16_t plies, struct MoveTree& tree, const TChessboard& target,
                                  bool bKingReplies, bool bTryPass);
    // The top level of the same proof; the pass branch starts it afresh.
    bool ProveQueenTempoManoeuvreTop(uint16_t plies, struct MoveTree& tree, const TChessboard& target,
                                     bool bKingReplies, bool bTryPass);

    // ---- Register-backed short mate searches of the cut-off rules
    //      (register/short_mate_searches.cpp) ----
    bool ShortMateSearchWithRegister();
    bool ShortMateSearchWithRegisterNode();
    bool IsMateInTwoByCheckWithOneReply();
    // The watched-figure and king-edge rules' name for it.
    bool ShortMateSearchThreePlies() { return IsMateInTwoByCheckWithOneReply(); }
    bool IsMateInTwoNearBlackKing();
    // The forced-mate test after Black's only reply and the queen rules' mate
    // ladder at two or three plies ask the near-king search by this name.
    bool ShortMateSearchAfterOnlyReply() { return IsMateInTwoNearBlackKing(); }
    // ---- Questions single cut-off rules ask after a black reply
    //      (heuristics/cut_off_rule_predicates.cpp) ----
    bool CanWhiteRecaptureIntoRegisterWin();
    // Black to move: 1 one legal move (or mated), 2 two pawn moves with the
    // king shut in, 0 otherwise.
    // Black's few replies; the pawns by kind, or by their exact code.
    uint8_t ClassifyFewBlackReplies(bool bExactPawnCode = false);
    uint8_t ClassifyBlackMobility() { return ClassifyFewBlackReplies(); }
    uint8_t HasBlackOfficerLegalMove();
    bool CanWhitePawnPromoteAgainstBareKing() const;
    bool CanWhitePromoteAgainstLoneKing() const { return CanWhitePawnPromoteAgainstBareKing(); }
    // The caller has lifted the pawn that would promote on the file.
    bool IsPromotionSquareSafe(int8_t file);
    bool IsPromotionSquareUncontested(int8_t file, int8_t) { return IsPromotionSquareSafe(file); }
    uint8_t CountBlackKingFlightsUpToTwo() const;
    uint8_t CountBlackOfficerGuardsAroundKing() const;
    uint8_t CountBlackGuardsOfKingNeighbours() const { return CountBlackOfficerGuardsAroundKing(); }
    bool HasBlackReplyDefeatingWhite();
    bool IsAnyBlackReplyDecided() { return HasBlackReplyDefeatingWhite(); }
    // ---- Check sequences of the cut-off rules (heuristics/cut_off_predicates.cpp) ----
    bool IsMateByChecksWithSingleEscape(uint16_t bound);
    bool HasForcedMateByChecksOrSacrifices(uint16_t depth) {
        return IsMateByChecksWithSingleEscape(depth);
    }
    bool IsMateByChecksWithSingleEscapeSimple(uint16_t bound);
    bool HasMateByChecksWithOnlyReplies(uint16_t bound) { return IsMateByChecksWithSingleEscapeSimple(bound); }
    // Up to two checks Black cannot simply answer by taking the checker.
    uint8_t CollectSafeWhiteChecksUpToTwo(TChessMove* out);
    bool FindSingleSafeCheckWithOneDefence(TChessMove* out);
    bool FindSingleReplyWhiteMove(TChessMove* out) {
        return FindSingleSafeCheckWithOneDefence(out);
    }
    // Black moves onto the squares strictly between a and b.
    uint8_t ListBlackInterpositions(uint8_t a, uint8_t b, TChessMove* out);
    bool FindCheckForcingLastMoveBack(TChessMove* out);

    // ---- Black-king flight shapes and White's heavy pieces (heuristics/king_flight_patterns.cpp) ----
    // A white rook or queen holds the file (rank) across the black king's rank (file).
    bool IsFileHeldByWhiteHeavyPiece(int file) const;
    bool IsWhiteMajorOnFileFacingKingRank(int file) const {
        return IsFileHeldByWhiteHeavyPiece(file);
    }
    bool IsRankHeldByWhiteHeavyPiece(int rank) const;
    bool IsWhiteMajorOnRankFacingKingFile(int rank) const {
        return IsRankHeldByWhiteHeavyPiece(rank);
    }
    bool IsBlackKingNeighbourGuardedByBlackOfficer() const;
    bool IsBlackKingZoneGuardedByOfficer() const {
        return IsBlackKingNeighbourGuardedByBlackOfficer();
    }
    bool DoesWhiteHeavyPieceFenceBlackKing();
    bool DoesWhiteMajorFenceBlackKing() { return DoesWhiteHeavyPieceFenceBlackKing(); }
    uint8_t CountBlackKingOuterRingFreeSquaresUpToThree() const;
    uint8_t CountBlackKingOuterRingSafeSquaresUpToThree() const {
        return CountBlackKingOuterRingFreeSquaresUpToThree();
    }
    // The black king's flights if it stood on (file, rank); two edge flights count as one.
    uint8_t CountFlightsAroundSquareEdgeHalf(int file, int rank);
    uint8_t CountBlackKingFlightSquaresAtEdgeHalf(int file, int rank) {
        return CountFlightsAroundSquareEdgeHalf(file, rank);
    }
    // The white queen on `queen` can come to see (file, rank) along the file (rank).
    bool CanWhiteQueenAttackSquareAlongFile(int file, int rank, uint8_t queen) const;
    bool CanWhiteQueenCloseFileAt(int file, int rank, uint8_t queen) const {
        return CanWhiteQueenAttackSquareAlongFile(file, rank, queen);
    }
    bool CanWhiteQueenAttackSquareAlongRank(int file, int rank, uint8_t queen) const;
    bool CanWhiteQueenCloseRankAt(int file, int rank, uint8_t queen) const {
        return CanWhiteQueenAttackSquareAlongRank(file, rank, queen);
    }

    // ---- Black's freedom after a white pass (heuristics/black_mobility_after_pass.cpp) ----
    // With White to move White passes first. The officer counters note the
    // last officer they count in the context's m_nMobileBlackOfficerSquare.
    uint8_t ListBlackPiecesAvoidingMateInOne(TSquareList* pList);
    uint8_t ListBlackMenAvoidingMateInOne(TSquareList* pList) {
        return ListBlackPiecesAvoidingMateInOne(pList);
    }
    uint8_t HasBlackOfficerMoveAvoidingMateInFour();
    uint8_t HasBlackOfficerSafeMove();
    uint8_t CountBlackOfficersWithUsefulMove() { return HasBlackOfficerSafeMove(); }
    uint8_t CountBlackPiecesWithSafeMoveUpToThree();
    uint8_t CountBlackMenWithSafeMove() { return CountBlackPiecesWithSafeMoveUpToThree(); }
    // Black's men but pawns with a move escaping a mate in one, up to 127.
    uint8_t CountBlackMenAvoidingMateInOne();
    uint8_t CountMobileBlackOfficersUpToOne();
    uint8_t CountMobileBlackOfficersUpToTwo();
    uint8_t CountMobileBlackOfficersAndKeepSquare() { return CountMobileBlackOfficersUpToTwo(); }
    uint8_t CountBlackOfficersWithSafeMove();
    // Black to move: moves of the piece on the square that neither lose it nor allow a mate in one.
    uint8_t CountBlackPieceSavingMoves(uint8_t square);
    uint8_t CountBlackPieceSavingMovesOrWhiteEvasions(uint8_t square);
    uint8_t CountSoundMovesOfBlackPiece(uint8_t square) { return CountBlackPieceSavingMovesOrWhiteEvasions(square); }
    bool IsWhiteKingTrapped();

    // ---- Threat searches of the start-position analysis (heuristics/start_position_threats.cpp) ----
    bool HasWhiteQuietMateThreat();
    bool HasWhiteQuietMoveThreateningMate() { return HasWhiteQuietMateThreat(); }
    bool HasWhiteMoveWithMateInOneAfterAnyReply();
    bool HasWhiteMoveWithMateThreat() { return HasWhiteMoveWithMateInOneAfterAnyReply(); }
    uint8_t CountWhiteOfficersWithSafeMove();
    uint8_t HasWhiteOfficerMoveWithOpenReplies();
    // Black to move: a reply answered 255, cut off, or refuting White's short mates.
    bool HasBlackReplyDecidedAtOnce();

    // ---- Region of a black piece moving along lines (heuristics/black_piece_region.cpp) ----
    // The pinned piece can move to the target without leaving its pin line.
    bool CanPinnedPieceReachSquare(uint8_t pieceSquare, uint8_t target) const;
    // On the position itself (restored): the piece moved from one square to the
    // other, then the short mate test by plies left.
    bool HasQuickMateAfterRelocation(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank);
    bool CanBlackWinWhitePieceNextToRegion(uint8_t square, const TSquareList& used, TSquareList& cover,
                                           const TSquareList64& extra);
    // Attacker-list entries: x-rays skipped, pinned ones only when they reach the target; 255 none.
    uint8_t PickCheapestUsableWhiteAttacker(uint8_t count, const uint8_t* list, uint8_t target) const;
    bool IsRegionSquareSafeForBlackPiece(int8_t file, int8_t rank, int8_t file0, int8_t rank0, const TSquareList& used);
    bool IsEscapeSquareSafeForBlackPiece(int8_t file, int8_t rank, int8_t file0, int8_t rank0, uint8_t& outFlag,
                                         TSquareList& cover);
    // On an escape the cover list is back as it was at entry.
    bool CanBlackRookEscapeAlongLines(int8_t file, int8_t rank, int8_t file0, int8_t rank0, uint8_t& outFlag,
                                      TSquareList& cover);
    // True when the piece stays confined.
    bool ExtendSquareRegion(int8_t file0, int8_t rank0, TSquareList& region, const TSquareList& used,
                            TSquareList& cover, const TSquareList64& extra);
    bool IsSquareRegionCoverable(int8_t file0, int8_t rank0, TSquareList& region, const TSquareList& used);

    // ---- Short-mate services of the Black-defence analysis (problem/defence_line_tests.cpp) ----
    // Black to move: the one reply that escapes White's mates in one, two,
    // three and four moves (as far as the plies left reach); a reply that
    // refutes at once escapes. False unless exactly one reply escapes.
    // White to move, `move` mating within the plies left: after it some Black
    // reply leaves White exactly one mating move, and so on down to the mate.
    bool HasUniqueMateLine(const TChessMove& move);
    // ---- Start-position analysis (heuristics/heuristic_analysis.cpp) ----
    // Chooses the special heuristics of the root and their parameters; the
    // classification word for m_shSearchFlags. The map is the root-move
    // filter's TAnswerCountMap, only read.
    uint16_t PrepareHeuristicAnalysis(uint8_t moveCount, void* pAnswerCountMap);
    // Its steps: the start state, the root measurements, the main-diagonal rule.
    void ResetHeuristicAnalysisState();
    void MeasureRootForAnalysis(THeuristicAnalysisRun& run);
    void ApplyMainDiagonalRule(THeuristicAnalysisRun& run);
    // One of the up to four squares packed behind the leading 255 lies more
    // than two squares from the black king.
    bool IsKeySquareFarFromBlackKing(uint32_t packedKey) const;
    // The rule stages and the endgame stage of the analysis, each in its own file.
    void ApplyMaterialRules(THeuristicAnalysisRun& run);
    // 0: SH_DONTLETBLACKQUEENCHECKTWICE is not worth keeping.
    // 1: SH_REDUCTIONTOGLOBREGPOS alone fits the position.

    // ---- Heuristic-set trials (heuristics/heuristic_set_trials.cpp) ----
    // True when a short mate search from this position under its present
    // heuristics still finds the mate within the bound (0: chosen here).
    bool TestHeuristicSetWithinBound(TProbeCache* pCache, uint8_t bound);
    // The same with the given set in force for the trial; everything is restored.
    bool TryKeepKingWithinExtEdgeCached(uint8_t unused, uint8_t* pVerdict, TProbeCache* pCache);
    bool ProbeExtendedEdgeCached(uint8_t unused, uint8_t* pVerdict, TProbeCache* pCache) {
        return TryKeepKingWithinExtEdgeCached(unused, pVerdict, pCache);
    }
    // 1 a | b passes; otherwise 0 when b alone passes, 255 when it fails too.
    uint8_t TryCombinedHeuristics(uint32_t a, uint32_t b, TProbeCache* pCache);
    int8_t ProbePromotedFigureRule(uint32_t a, uint32_t b, TProbeCache* pCache) {
        return int8_t(TryCombinedHeuristics(a, b, pCache));
    }
    bool TryKeepKingOnTheEdgeCached(uint8_t dontLetKingMove, uint8_t exceptions, uint8_t* pVerdict,
                                    TProbeCache* pCache);
    bool TryStrictKingOnTheEdge(TProbeCache* pCache);
    bool ProbeKeepKingOnTheEdgeCached(uint8_t dontLetKingMove, uint8_t exceptions,
                                      uint8_t* pVerdict, TProbeCache* pCache) {
        return TryKeepKingOnTheEdgeCached(dontLetKingMove, exceptions, pVerdict, pCache);
    }
    bool ProbeStrictEdgeOnly(TProbeCache* pCache) { return TryStrictKingOnTheEdge(pCache); }
    // Index 255: every watched figure. Returns how many were released.

    // ---- Exchange probe of the start position (heuristics/flight_reducing_exchange.cpp) ----
    // The position after White takes the most valuable blocked black figure
    // and Black wins back one white figure, when the black king gains no
    // flight by it; null otherwise.
    TChessboard* FindFlightReducingExchange();
    // The black king's flights there; 255 without such an exchange.
    uint8_t FlightsAfterExchange();
    uint8_t ListMostValuableBlockedBlackFigures(TSquareList64& out);
    uint8_t ListMostValuableFreeWhiteFigures(TSquareList64& out);
    // ---- Watched-figure tests of SH_DONTLETFIGUREUNBLOCK (board/watched_figure_tests.cpp) ----
    // The last move ended on a watched figure's square.
    bool IsLastMoveOnWatchedFigureSquare() const;
    // Another watched figure worth more (or at least as much) than figure i
    // stands near it and can move off toward the place figure i left.
    bool CanStrongerWatchedFigureMoveToward(uint8_t index);
    bool IsWatchedFigureOutvaluedNearby(uint8_t index) {
        return CanStrongerWatchedFigureMoveToward(index);
    }
    bool CanEqualOrStrongerWatchedFigureMoveToward(uint8_t index);
    bool IsWatchedFigureMatchedNearby(uint8_t index) {
        return CanEqualOrStrongerWatchedFigureMoveToward(index);
    }
    // Figure j can move toward the last move's from square or figure i's
    // recorded square.
    bool CanWatchedFigureMoveToward(uint8_t mover, uint8_t index);
    // A figure that came to b next to its recorded square o along (df, dr)
    // can step on from there.
    bool CanWatchedFigureStepOn(uint8_t recorded, uint8_t square, uint8_t code, int8_t fileStep, int8_t rankStep) const;

    // ---- Short mate tests against an unblocking reply (register/unblocking_mate_tests.cpp) ----
    // White to move: 1 mate, 2 mate except against tolerated replies, 0 neither.
    uint8_t TestMateInTwoAgainstUnblocking();
    uint8_t TestMateInTwoByCheckAgainstUnblocking();
    uint8_t TestMateInThreeAgainstUnblocking();
    // The watched-figure rule's names for the three members.
    uint8_t IsMateInTwoForWatchedFigure() { return TestMateInTwoAgainstUnblocking(); }
    uint8_t ShortMateSearchThreePliesForWatchedFigure() { return TestMateInTwoByCheckAgainstUnblocking(); }
    uint8_t IsMateInThreeByChecksForWatchedFigure() { return TestMateInThreeAgainstUnblocking(); }
    // The watched figure with this index has got away after the last black move.
    bool HasWatchedFigureBrokenFree(uint8_t index);

    // ---- Watched-figure rule of the cut-off test: its mate tests and the watch-list
    //      state it asks (heuristics/quiet_mating_net.cpp, heuristics/cut_off_predicates.cpp,
    //      board/watched_figure_counts.cpp, board/black_pawn_mobility.cpp) ----
    // White to move: a chain of checks, each leaving Black one escape, mates
    // within min(plies left, 7); a capture Black can take back counts when
    // White keeps a queen and the black king has at most one flight.
    bool HasCheckingSequenceToMate();
    // White to move: quiet moves that leave the black king no flight and
    // Black's heavy pieces no move, each threatening mate with at most one
    // escape, end in mate.
    bool HasQuietMateThreatSequence();
    // Black to move: the move was practically Black's only one (no king
    // flight, pawn move or officer capture besides it).
    bool IsBlackMoveForced(const TChessMove& move);
    // Distinct unpinned white pieces (king aside) attacking a square next to
    // the black king.
    uint8_t CountWhiteAttackersOfBlackKingNeighbours() const;
    // The slot of the watched figure on the square, 255 none.
    uint8_t FindWatchedFigureIndex(uint8_t square) const;
    // Watched black rooks and queens, with those a one-figure trial set aside.
    uint8_t CountWatchedBlackRooksAndQueens() const;
    // The black pawn on the square has a legal move (Black to move, check
    // not examined).
    bool CanBlackPawnMove(uint8_t square);

    // ---- Start-position analysis: look-ahead tests and the black-king rules
    // (heuristics/start_analysis_lookaheads.cpp, heuristics/black_king_confinement_rules.cpp) ----
    bool IsBlackRookHemmedIn(uint8_t square);
    // Mode 1 (top level) answers whether the look-ahead succeeded with the
    // figure-unblock rule applied by the search; the position is restored.
    bool HasBlackRefutingReply(); // Black to move; heuristics off for the test
    uint8_t CountUnblockedBlackOfficers() const;
    uint8_t AddCheckingWhiteOfficers(TSquareList& list); // appends; the count
    void ApplyBlackKingConfinementRules(THeuristicAnalysisRun& run, TProbeCache* pCache);
    // Services of other parts of the set-up the black-king rules ask.
    bool IsBlackKingBoxedOnOneSide();
    bool IsBlackKingFortified(uint8_t flag);
    uint8_t CountBlackKingFlightsAfterKeyMove(); // 255: no key-move position
    uint8_t DetectPawnWedgeNearBlackKing();
    bool IsQueenOnBlackKingLine(uint8_t queenSquare);

    // ---- Cut-off test: mate of White, save queen or rook, lost figures, kings near
    //      (heuristics/cut_off_rule_services.cpp) ----
    // White in check after the reply: a piece other than the king takes the
    // checker, blocks the line or takes the checking pawn en passant.
    bool CanWhiteParryCheckWithoutKingMove();
    // A white piece other than the king can move legally onto the empty square.
    bool CanWhiteBlockOnSquare(int8_t file, int8_t rank, uint8_t* out);
    bool IsKnownMateInTemporaryRegister();
    // 1 Black left with one move (or mated), 2 two shut-in pawn moves, else 0;
    // after White retakes the rook or queen, evades the check, or passes.
    uint8_t CanWhiteLeaveBlackShortOfMoves();
    // FindMateIterative with the king-edge rule forced on near the edge:
    // 1 mate, 0 none.
    template <int Cap> uint8_t FindMateIterativeEdgeRelaxed();
    bool CanWhiteStillPromoteOrWin();
    // ---- Double steps and forced promotions (board/en_passant_capturers.cpp,
    //      heuristics/forced_promotion_tests.cpp) ----
    // Before a double step: the enemy pawns that could take it en passant.
    uint8_t ListEnPassantCapturersOfDoubleStep(const TChessMove& move, uint8_t* out);
    uint8_t ListEnPassantCapturers(const TChessMove& move, uint8_t* out) {
        return ListEnPassantCapturersOfDoubleStep(move, out);
    }
    bool IsWhitePromotionUnpreventable();
    bool CanWhiteCaptureAndForcePromotion(uint8_t square);
    bool CanWhiteForcePromotionWithoutPiece(uint8_t square);
    bool CanWhitePawnPromoteWithoutPiece(uint8_t square) { return CanWhiteForcePromotionWithoutPiece(square); }
    bool HasSafePromotionAfterEveryBlackReply();
    bool DoesPromotionSurviveEveryReply() { return HasSafePromotionAfterEveryBlackReply(); }
    // ---- Forcing checks (board/forcing_check_mates.cpp): TryWhiteCheckForMate in other forms ----
    bool DoesCheckForceMateAt(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank);
    bool DoesCheckForceMate(uint8_t from, uint8_t to);
    bool DoesCheckForceMateWithPromotion(uint8_t from, uint8_t to, uint8_t promotion);
    bool DoesCastlingForceMate(uint8_t kingTo);
    // As DoesCheckForceMateAt; the move goes to the context's found move.
    bool FindCheckForcingMateAt(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank);
    // ---- Services of other subsystems, cautious forms (heuristics/pending_s7h4.cpp) ----
    bool IsFlightSquareXRayedByWhite(uint8_t square);
    bool HasPieceOnSquareMovedAsBlackPawn(uint8_t square);
    bool IsPieceFromBlackPawn(uint8_t square) { return HasPieceOnSquareMovedAsBlackPawn(square); }
    // ---- Late cut-off rules and their closing rules (heuristics/cut_off_late_rules.cpp,
    // heuristics/cut_off_closing_rules.cpp) ----
    // 1 when the interposed piece on the target holds after White takes it
    // from the figure square and the defender takes back.
    uint8_t IsInterpositionHeldAfterExchange(uint8_t figure, uint8_t target, uint8_t defender);
    bool HasCheckingMateWithOnlyReplies(uint16_t cap);
    bool IsBlackPawnNextToBlackKing() const;
    uint8_t CountBlackOfficersNextToBlackKing() const;
    uint8_t CountBlackMenNextToBlackKing() const;
    uint8_t CountBlackPawnsWithinTwoOfBlackKing() const;
    // Every black bishop, rook, queen and knight is walled in by its own men;
    // the queens' squares are collected in the list.
    bool AreBlackOfficersBoxedIn(TSquareList& queens) const;
    bool IsBlackQueenWithoutSafeSquare(uint8_t square);

    // ---- Far black pawns and the precalculated-data no-mate probe (heuristics/far_pawn_reduction.cpp) ----
    // Removes far black pawns for good; true when the data prove no mate in the plies left.
    bool ProbeGlobalRegisterForNoMate();
    bool CanWhiteStalemateBlack();
    // ---- King-edge rules of the cut-off test (heuristics/king_edge_predicates.cpp) ----
    bool CanWhitePromoteWithCheckOrThreat();
    bool IsPromotionSquareUncontestedWithSquareEmptied(int8_t file, int8_t rank, uint8_t square);
    bool HasForcedMateAfterOnlyReply();
    bool IsBlackPawnAdvanceExempt();
    bool HasWhiteWonOfficerLeavingBlackBoxed() const; // on the position after White's move
    bool CanWhiteQueenWinPieceWithCheck(int8_t file, int8_t rank);
    uint8_t CountBlackKingTwoStepEscapes(uint8_t limit);
    // Services the king-edge rules ask of other parts (cautious forms in
    // heuristics/pending_s7h7.cpp until their owners build them).
    bool HasWhiteMoveExceptPiece(int8_t file, int8_t rank);
    uint8_t FindRepetitionForcingCheck(TChessMove* pMove);
    // Shortest king route over the squares marked non-zero in pAllowed; 255 none.
    uint8_t GetKingRouteLength(int8_t file, int8_t rank, int8_t targetFile, int8_t targetRank, const uint8_t* pAllowed);

    // ---- Approach lines and the queen box, one-move control of the black
    //      king's field (board/approach_lines.cpp, board/king_field_control.cpp) ----
    bool HasBlackKingFlightWithWhiteQueenOn(uint8_t square);
    bool CanWhitePieceControlBlackKingField(uint8_t square);
    bool DoesMoveUnmaskWhiteSliderOnSquare(const TChessMove& move, uint8_t square) const;
    bool DoesMoveUnmaskWhiteLineOnSquare(const TChessMove& move, uint8_t square) const {
        return DoesMoveUnmaskWhiteSliderOnSquare(move, square);
    }
    // ---- King routes, the king-region cache and the sea-snake king walk
    // (heuristics/king_routes.cpp, heuristics/king_route_searches.cpp,
    // board/king_region_cache.cpp, board/sea_snake_king_routes.cpp,
    // heuristics/sea_snake_reply_tests.cpp) ----
    // The white king's shortest route over an allowed map (top level of
    // FindKingRoute, no length limit), its first step replaced by a
    // neighbour that leaves Black without a move; length or 255.
    uint8_t FindWhiteKingRoute(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank,
                               const uint8_t* allowed, uint8_t* route, uint8_t unused,
                               const TLockedSquareListMap* pSteps, uint8_t unusedBound);
    // The king-region cache's and the sea-snake king walk's names for the two route services.
    uint8_t FindWhiteKingRouteInRegion(int8_t fromFile, int8_t fromRank, int8_t toFile,
                                       int8_t toRank, const uint8_t* allowed, uint8_t* route,
                                       uint8_t depth, const TLockedSquareListMap* pSteps,
                                       uint8_t bound) {
        return FindWhiteKingRoute(fromFile, fromRank, toFile, toRank, allowed, route, depth, pSteps,
                                  bound);
    }
    bool CollectAdvancingBlackPawns(uint8_t count, const uint8_t* squares, const uint8_t* table,
                                    TSquareList& out) const {
        return ListAdvancingBlackPawnsNearRoute(count, squares, table, out);
    }
    // Black pawns on or next to the route that can still walk down their file.
    bool ListAdvancingBlackPawnsNearRoute(uint8_t length, const uint8_t* route, const uint8_t* allowed,
                                          TSquareList& out) const;
    struct TSeaSnakeKingRouteRecord& BuildSeaSnakeKingRouteRecord(struct TSeaSnakeKingRouteRecord& out,
                                                                 TTrackedPieceRecord& squares,
                                                                 const TSquareList& list, uint8_t unused,
                                                                 const TSquareList& copy,
                                                                 const TSquareList& further,
                                                                 const TLockedSquareListMap* pSteps);
    // Depth-first king routes over squares the other side does not attack,
    // with an attack cache and a memo of squares already tried.
    static bool FindWhiteKingRoute(TChessboard& position, uint8_t depth, uint8_t* route, uint8_t from,
                                   uint8_t target, uint8_t* attackCache, uint8_t* memo);
    static uint8_t HasWhiteKingRoute(TChessboard& position, uint8_t depth, uint8_t* route, uint8_t from,
                                     uint8_t target, uint8_t* attackCache, uint8_t* memo);
    uint8_t FindBlackKingRouteStep(uint8_t depth, uint8_t* route, uint8_t from, uint8_t target,
                                   uint8_t* attackCache, uint8_t* memo);
    uint8_t FindBlackKingRoute(uint8_t from, uint8_t target, uint8_t* pRoute);
    uint8_t BlackKingRouteLength(uint8_t from, uint8_t target, uint8_t* pRoute) {
        return FindBlackKingRoute(from, target, pRoute);
    }
    static bool SearchKingRoute(TChessboard& position, uint8_t depth, uint8_t* route, uint8_t from,
                                uint8_t target, uint8_t* attackCache, uint8_t* memo) {
        return FindWhiteKingRoute(position, depth, route, from, target, attackCache, memo);
    }
    // The king-region entries.
    void AddWhiteKingRegion(struct TKingRegion& entry, uint8_t target);
    // ---- Sea-snake king routes and capture squares (heuristics/sea_snake_king_steps.cpp).
    // The king's next step towards the target and whether the walk keeps the
    // tempo; a null entry gives the parity answer alone.
    bool ChooseSeaSnakeKingStep(const struct TKingRegion* pEntry, int squareP, bool* pPawnFlag, uint8_t* pStep);
    bool AnalyseKingMarchParity(const struct TKingRegion* pEntry, int squareP, bool* pPawnFlag,
                                uint8_t* pStep) {
        return ChooseSeaSnakeKingStep(pEntry, squareP, pPawnFlag, pStep);
    }
    // A route of `steps` king steps whose last step changes the square colour;
    // a null visited set is empty. The final square, or 255.
    uint8_t FindRouteStepOnDistanceMap(uint16_t steps, uint8_t square, const struct TKingRegion* pEntry,
                                       const TSquareList64* pVisited, uint8_t excluded, uint8_t* pOut);
    void CollectSeaSnakePieceSquares(TSquareList& list) const;
    // The sea-snake target search's name for the list's nearest square.
    static uint8_t FindNearestSquareInSet(const TSquareList64& set, uint8_t square) {
        return set.FindNearestSquare(square);
    }
    void CollectWhiteKingSquaresForMatingMove(TSquareList64& set, TChessMove move);
    uint8_t FindWhiteKingSquareForMatingCapture(const uint8_t* squares);
    uint8_t FindSafeSquareForBlackSlider(uint8_t square, const TSquareList* pExclusion, const TSquareList& skip);
    uint8_t FindApproachSquareNearBlackKing();
    // Sea-snake reply tests: true when Black has a defence.
    // Services of other subsystems these ask.
    uint8_t FindSafeRookLineSquare(uint8_t square, const TSquareList& list, const TSquareList& further);
    uint8_t FindBlackKingGuardSquare();
    uint8_t FindRouteTargetSquareFallback(const struct TSeaSnakeKingRouteRecord& record);
    // ---- The black-king-surrounded rule of the cut-off test: its flight counts
    // (heuristics/black_king_flight_counts.cpp), the confining double check
    // (heuristics/double_check_confinement.cpp) and the king approach
    // (heuristics/surround_rule.cpp) ----
    uint8_t CountBlackKingFlightsForSurround(uint8_t limit, uint8_t mode);
    uint8_t CountBlackKingFlightsForSurroundEdgeHalf(uint8_t limit, uint8_t mode);
    // False when both counts above are sure to come out at most `limit`.
    bool CanSurroundFlightsExceed(uint8_t limit);
    bool HasWhiteDoubleCheckConfiningKing(uint8_t flag);
    bool HasWhiteKingApproachLeavingBlackNoMove();
    // Services of other position services the rule asks (cautious forms in
    // heuristics/pending_s7h8.cpp until they are built).
    bool IsWhiteMajorOnBlackKingLine();

    // ---- King-zone, line and figure predicates of the node filter
    //      (board/king_zone_and_figure_predicates.cpp; ScoreControlAroundBlackKing,
    //      FindKeyWhiteFigureSquare and DoesWatchedFigureGuardSquare are declared above) ----
    bool HasUnattackedInnerSquareNextToBlackKing() const;
    bool HasUnattackedCentralSquareNextToBlackKing() const;
    bool IsEdgeSquareHeldByBlackKnight(uint8_t square) const;
    // 0 1st rank, 1 a-file, 2 8th rank, 3 h-file, 255 none (corners, inner corners, centre).
    uint8_t GetBlackKingEdge() const;
    uint8_t FindFirstBlackPieceOnLongDiagonal(uint8_t square) const;
    bool IsBlackSliderBehindSquareOnMoveLine(const TChessMove& move, uint8_t square) const;
    bool IsLineThroughSquareHeldByBlackSlider(const TChessMove& move, uint8_t square) const {
        return IsBlackSliderBehindSquareOnMoveLine(move, square);
    }
    bool HasTwoStepRouteViaKingDiagonal(uint8_t from, uint8_t target) const;
    bool CanQueenReturnViaKingDiagonal(uint8_t from, uint8_t target) const {
        return HasTwoStepRouteViaKingDiagonal(from, target);
    }
    uint8_t FindBlackOfficerByPriority() const;
    uint8_t FindFirstBlackOfficer() const { return FindBlackOfficerByPriority(); }
    bool HasBlackRookOrQueenOnSquares(uint8_t count, const uint8_t* squares) const;
    // Out (may be null) gets the squares of the trapped pieces; the count.
    uint8_t CollectTrappedWhitePieces(uint8_t* out);
    uint8_t CountTrappedWhitePieces(uint8_t* out) { return CollectTrappedWhitePieces(out); }
    void CollectPinnedWhiteRooksBishopsKnights(TSquareList& out) const;
    // On the position after White's move and Black's reply.
    bool CheckUnblockedFigureAfterMove();

    // ---- Forcing searches toward promotion and target positions (board/promotion_and_target_searches.cpp) ----
    // White to move: a safe promoting pawn move now, or a move after which
    // every reply leaves one.
    bool CanWhiteForcePromotingMove();
    // The middle and the inner member of the mate-or-safe-queen test.
    bool CanWhiteForceMateOrSafeQueenInTwo() { return IsMateOrSafeQueenPromotion<3>(); }
    bool HasMateOrSafeQueenPromotion() { return IsMateOrSafeQueenPromotion<4>(); }
    // The middle member's name for the inner one.
    bool CanWhiteMateOrPromoteSafelyNow() { return HasMateOrSafeQueenPromotion(); }
    // 0 and the differing squares White could not bring about in `out`, or
    // the number of officers the target has beyond this position.
    uint8_t ListWhitePiecesOffTarget(const TChessboard& target, const TSquareList& free, TSquareList& out) const;
    uint8_t CompareWhiteMenWithTarget(const TChessboard& target, const TSquareList& free,
                                      TSquareList& out) const {
        return ListWhitePiecesOffTarget(target, free, out);
    }
    uint8_t ListBlackPiecesOffTarget(const TChessboard& target, const TSquareList& free, TSquareList& out) const;
    uint8_t CompareBlackMenWithTarget(const TChessboard& target, const TSquareList& free,
                                      TSquareList& out) const {
        return ListBlackPiecesOffTarget(target, free, out);
    }
    bool MatchesTargetSquares(const uint8_t* target, const TSquareList& free) const;
    bool MatchesTargetPosition(const uint8_t* target, const TSquareList& free) const {
        return MatchesTargetSquares(target, free);
    }
    // Scores (byte 3) and sorts the moves: target reached first, refused last.
    void OrderMovesTowardTarget(TChessMove* moves, uint8_t count, const uint8_t* target, const TSquareList& free);
    void OrderWhiteMovesTowardTarget(TChessMove* moves, uint8_t count, const uint8_t* target,
                                     const TSquareList& free) {
        OrderMovesTowardTarget(moves, count, target, free);
    }
    // The plies' parity must match the side to move (even: Black).
    bool CanForceTargetPosition(uint16_t plies, const uint8_t* target, const TSquareList& free, bool bChecksOnly,
                                bool bQuickerMate);
    bool CanReachTargetPosition(uint16_t plies, const uint8_t* target, const TSquareList& free,
                                bool bChecksOnly, bool bQuickerMate) {
        return CanForceTargetPosition(plies, target, free, bChecksOnly, bQuickerMate);
    }

    // ---- Services of the node move filter (search/pawn_hunt.cpp) ----
    // The white piece on `hunter` wins the black pawn on `target` within the
    // plies (odd with White to move, even with Black to move).
    bool CanWhitePieceWinBlackPawn(uint8_t target, uint8_t hunter, uint8_t plies);
    // Short mate tests under the active special heuristics (search/heuristic_short_mates.cpp):
    // White to move, at most 5 and 7 plies; a reply the cut-off test rejects
    // makes the answer "no mate". The last: Black to move, every reply runs
    // into a short mate (the square is not used).
    bool IsMateInThreeUnderHeuristics();
    bool IsMateInFourUnderHeuristics();
    bool DoAllBlackRepliesAllowQuickMate(uint8_t square);
    // White to move: a quick mate within the plies left, by the register
    // (from five plies on) or by the fixed-depth tests of up to seven plies.
    bool HasQuickMateForNode();
    // Rook-against-pawns win tests (search/rook_pawn_win_tests.cpp): the
    // black pawn the rook on the square can win (its square), or 0.
    uint8_t FindRookWinnablePawnAhead(uint8_t rookSquare);
    // White to move: checks and squeezes that keep Black busy (the first
    // argument is not used); the count written.
    uint8_t ListWhiteForcingMoves(uint8_t unused, TChessMove* out);
    // Black to move: after a black pass White mates in one (the mating move
    // goes to the context).
    bool HasMateThreatAfterBlackPass();
    // Black to move: a reply listed before the first one onto `stop` guards
    // `square` or brings the replying piece toward it.
    bool HasBlackDefenceOfSquare(uint8_t square, uint8_t stop);
    bool CanBlackBreakThroughToFirstRank(uint8_t file);
    // Black to move: a move toward the square that White cannot answer by a mate in one.
    bool CanBlackApproachSquareSafely(uint8_t square);

    // ---- Zugzwang positions of the heuristics dialog (problem/zugzwang_position.cpp) ----
    // The position a SH_ZUGZWANG move reaches, set up for its map entry: no
    // special heuristic but the surround rule when the black king is nearly
    // boxed in; the record lists the black pawns.
    void PrepareZugzwangPosition(TSquareList& record);
    // ---- Precalculated endgame data (precalc/precalc_make_moves.cpp, precalc/mate_length_probes.cpp) ----
    // Make-moves of the data searches: the board kept exact, no heuristic or
    // register work. White: 1 made, 0 refused (also a capture that leaves
    // knights no mate); Black: 1 made, 0 illegal, 255 made but White can no
    // longer win.
    uint8_t MakeWhiteMoveForPrecalc(TChessMove& move);
    uint8_t MakeBlackMoveForPrecalc(TChessMove& move, uint8_t nUnused = 0);
    // White to move: plies of the quickest mate judged from the stored values
    // two plies on (0 none found); the second only over en passant captures.
    uint16_t GetMateLengthFromSuccessors(TGlobalRegister* pRegister);
    uint16_t GetMateLengthAfterEnPassant(TGlobalRegister* pRegister);
    // ---- Opening stages of the node move filter (search/filter_opening_*.cpp) ----
    // Asks the online tablebase for this position on the calling thread; 255
    // when another query stayed in flight too long, else 0.
    uint8_t QueryLiChessAnswerNow();
    // Keeps the moves the answer map shows winning within the plies left (or
    // at unknown length), byte 3 = their zeroing distance; the new count.
    uint8_t KeepLiChessWinningMoves(TChessMove* moves, uint8_t count, const struct TKnownResultMap& map);
    // Pawns on both sides blocked, no heavy piece, the black king with a single
    // flight that stays shut and a free square by the white king.
    bool IsLockedPositionWithSingleFlight();
    bool CanWhiteBishopApproachBlackKing(uint8_t square) const;
    bool HasWhiteBishopFreeStep(uint8_t square) const;
    // 0 none, 1 a black pawn race, 255 a race in which White promotes too.
    uint8_t GetPawnRaceState();
    bool CanCaptureLeadToPawnRace();
    bool AreBlackPawnsOutOfQueenReach();
    bool IsRookAgainstPawnsPattern() const;
    uint8_t FindFreeRunningBlackPawn(); // 255 none
    // The white king's route step equals the square once its piece is lifted.
    bool IsKingRouteStepAfterLifting(uint8_t square);
    // A move of the white piece on the square after which the king has a route.
    bool FindRouteOpeningMove(uint8_t square, TChessMove& move);
    // ---- Proof by the global register and the register-first refutation
    // search (search/global_register_proof.cpp, search/global_register_first.cpp) ----
    // White to move: 1 when a move mates within d plies (written to pMove,
    // its line added to pNode when given), 0 when none is proven, or the
    // temporary register's 253 or 255 passed through.
    uint8_t ProveMateByGlobalRegisterWhite(uint16_t d, TChessMove* pMove, bool bVerify, TSolutionNode* pNode);
    // Black to move: every reply loses within d plies.
    bool ProveMateByGlobalRegisterBlack(uint16_t d, bool bVerify, TSolutionNode* pNode);
    // Verdict 1 stores a mate, 0xFF that the proof of depth d found none.
    void StoreProofVerdictInTemporaryRegister(uint16_t d, uint8_t verdict);
    // Refutation codes, read from Black's side: 0 White mates or every line
    // reached the budget, 1 refuted under restricted white moves, 2 refuted,
    // 3 interrupted or repeated.
    uint8_t FindMateGlobalRegisterFirstWhite(uint16_t budget);
    uint8_t FindMateGlobalRegisterFirstBlack(uint16_t budget);
    // ---- FindForcedMate threat-test and queen-capture follow-up stages
    //      (search/ffm_threat_stages.cpp, search/ffm_queen_capture_stages.cpp) ----
    // White to move: White's moves not among the first `count` entries that
    // check, leave Black one reply (the Verify forms and the forcing member),
    // build a battery, safely win an active officer near the black king,
    // threaten mate or squeeze Black, appended in generation order; the new
    // count.
    uint8_t AppendWhiteMateThreatMoves(uint8_t count, TChessMove* moves);
    uint8_t AppendForcingWhiteMoves(uint8_t count, TChessMove* moves);
    uint8_t AppendWhiteThreatMoves(uint8_t count, TChessMove* moves);
    uint8_t AppendWhiteThreatMovesVerified(uint8_t count, TChessMove* moves);
    // Kinds 4, 5, 7, 8 and 9. The second name is the root lists'.
    template <int Kind, bool Verify = false> uint8_t AppendWhiteThreatMovesForKind(uint8_t count, TChessMove* moves);
    template <int Kind, bool Verify = false> uint8_t AppendFFMKindThreatMoves(uint8_t count, TChessMove* moves) {
        return AppendWhiteThreatMovesForKind<Kind, Verify>(count, moves);
    }
    // White to move: White can take the black piece on the square at once.
    bool CanWhiteCaptureOnSquare(int8_t file, int8_t rank);
    // After a queen capture (kinds 3 to 9): pawn moves from the 6th and 7th
    // ranks after which White renews a mate threat against every black reply.
    template <int Kind> uint8_t AppendQueenCaptureFollowUps(uint8_t count, TChessMove* moves);
    // The root's candidate lists' name for the same stages.
    template <int Kind> uint8_t AppendPawnMovesAfterQueenCapture(uint8_t count, TChessMove* moves) {
        return AppendQueenCaptureFollowUps<Kind>(count, moves);
    }
    // Black to move (kinds 4 to 9): every black reply lets White renew the
    // kind's mate threat.
    template <int Kind> bool DoesWhiteKeepMateThreat();
    // ---- Node move filter: rook sweep and the white king's route (search/filter_first_pass_sweep_route.cpp) ----
    // The rook sweep: a black pawn's square, negated when the rook takes on
    // its own line; 0 nothing found.
    int8_t AnalyseRookSweep();
    // Black to move: a black piece other than the one on the square can cover
    // it, keep the piece and escape a mate by checks.
    bool CanBlackDefendSquareAfterRookMove(uint8_t square);
    // The rook win test from a given black pawn on: the follow-up steps of
    // FindRookWinnablePawnAhead (search/rook_pawn_win_tests.cpp); the pawn's square or 0.
    uint8_t TryWinPawnWithRook(uint8_t pawnSquare, uint8_t rookSquare);
    // ---- Node move filter: late figure watch and the king-march look-ahead (search/filter_late_figure_watch.cpp) ----
    // A white capture of a black officer that Black cannot answer by taking
    // back and that checks or threatens mate in one.
    bool CanWhiteWinBlackOfficerWithThreat();
    // The watched figure of the highest value (first of equals); 255 none.
    uint8_t FindMostValuableWatchedFigure() const;
    // Fills the squares the white king's route must avoid (the context's
    // avoid list) from a queen look-ahead after a white pass.
    void CollectKingMarchExclusions();
    // White moves only its queen or passes, Black only its king: can White
    // force the placement of the target back? The line found goes into tree.
    bool LookAheadKingMarch(uint16_t depth, struct MoveTree& tree, const TChessboard& target, bool bSingleReply);
    // Squares Black's officers (and pawns near the king) cover or approach
    // along the tree's lines, appended to out.
    void CollectBlackSquaresAlongTree(const struct MoveTree& tree, TSquareList64& out);
    // ---- Node move filter: scoring tests of the first pass and the main loop (search/node_filter_board_services.cpp) ----
    // White to move: White mates within the plies by checking moves only, every
    // black reply answered.
    bool CanMateByChecksWithin(uint16_t plies);
    // Black's pawn on the square, next to its king, can move, and the square
    // it leaves becomes a flight of the king.
    bool CanBlackPawnRelieveKing(uint8_t square);
    // A black pawn next to the black king can relieve the king.
    bool IsBlackPawnNearKingMobile();
    // Two knights: the black king on the edge resp. one square from it has no
    // flight that leads farther from the edge.
    bool IsTwoKnightsNetOnEdge();
    bool IsTwoKnightsNetNearEdge();
    // ---- Single black move legality and the main-loop scoring services (board/black_move_legality.cpp, search/filter_main_loop_services.cpp) ----
    // The black piece on `from` has a legal move to `to` (castling, en passant
    // and promotions included; check and pins respected).
    bool IsBlackMoveLegal(uint8_t from, uint8_t to);
    // White's pawn moves on the file and its two neighbours (all of them go
    // towards promotion, captures included), legal ones only; the count.
    uint8_t FindPawnBreakthroughMoves(int8_t file, TChessMove* moves);
    // Black's first queen attacks the square the last move reached, or pins a
    // white rook, bishop or queen against the white king.
    bool HasBlackQueenCounterThreat() const;
};

// Black pawns on the two lowest ranks that can step or take to promote.
uint8_t CountPromotableBlackPawns(const uint8_t* squares);
inline uint8_t CountMobileBlackPawnsOnSecondRank(const uint8_t* squares) {
    return CountPromotableBlackPawns(squares);
}
// Drops the moves from the from square that arrive on or next to the square,
// the others keeping their order; the new count.
uint8_t RemoveMovesEndingNextToSquare(TChessMove* moves, uint8_t count, uint8_t from, uint8_t square);
inline uint8_t RemoveBlackKingMovesNearSquare(TChessMove* moves, uint8_t count, uint8_t king,
                                              uint8_t square) {
    return RemoveMovesEndingNextToSquare(moves, count, king, square);
}

// The n squares next to (file, rank) in one diagonal direction are on the
// board and empty (heuristics/black_king_lines.cpp).
// also IsDiagonalRayFree (this and the three below)
bool IsDiagonalPathFreeUpRight(const uint8_t* squares, int8_t file, int8_t rank, uint8_t n);
bool IsDiagonalPathFreeDownRight(const uint8_t* squares, int8_t file, int8_t rank, uint8_t n);
bool IsDiagonalPathFreeUpLeft(const uint8_t* squares, int8_t file, int8_t rank, uint8_t n);
bool IsDiagonalPathFreeDownLeft(const uint8_t* squares, int8_t file, int8_t rank, uint8_t n);
inline uint8_t FindBlackPieceOnLongDiagonal(const TChessboard& board, uint8_t square) {
    return board.FindFirstBlackPieceOnLongDiagonal(square);
}

static_assert(sizeof(TChessboard) == 144, "the position is a 144-byte value");
static_assert(std::is_trivially_copyable_v<TChessboard>);
static_assert(std::is_standard_layout_v<TChessboard>);

// The squares next to the king square that a knight on the knight square
// bears on (board/one_colour_play.cpp): up to two (file, rank) pairs.
struct TKnightSquares {
    uint8_t m_nCount;
    uint8_t m_aFiles[2];
    uint8_t m_aRanks[2];
};
TKnightSquares GetKnightSquaresNextToKing(uint8_t knightSquare, uint8_t kingSquare);

// A pawn of the colour stands on the file below (white) or above up to the
// 7th rank (black) the given rank (heuristics/file_and_square_predicates.cpp).
bool HasWhitePawnOnFileBelow(const uint8_t* squares, int8_t file, int8_t rank);
inline bool HasWhitePawnBelowOnFile(const uint8_t* squares, int8_t file, int8_t rank) {
    return HasWhitePawnOnFileBelow(squares, file, rank);
}
bool HasBlackPawnAheadOnFile(const uint8_t* squares, int8_t file, int8_t rank);
inline bool TChessboard::HasBlackPawnAboveOnFile(int8_t file, int8_t rank) const {
    return HasBlackPawnAheadOnFile(m_aSquares, file, rank);
}

// Lifts a piece off a square and out of the derived fields; the owner puts it
// back with PutPiece(square, m_nCode).
// x lies strictly between x1 and x2, and y strictly between y1 and y2 (either order).
bool IsStrictlyBetweenCorners(int8_t x, int8_t y, int8_t x1, int8_t y1, int8_t x2, int8_t y2);
inline bool IsSquareStrictlyBetween(int8_t x, int8_t y, int8_t x1, int8_t y1, int8_t x2,
                                    int8_t y2) {
    return IsStrictlyBetweenCorners(x, y, x1, y1, x2, y2);
}

struct TPieceRemoval {
    TChessboard* m_pBoard;
    uint8_t m_nSquare;
    uint8_t m_nCode;
    TPieceRemoval(TChessboard* pBoard, uint8_t square);
};

// Plays one plain move in place and takes it back when destroyed. Castling
// and en passant are not handled.
struct TTemporaryMove {
    TChessboard* m_pBoard;
    uint8_t m_nCaptured;
    uint8_t m_nMoving;
    uint8_t m_nPlaced;
    uint8_t m_nFrom;
    uint8_t m_nTo;
    TTemporaryMove(TChessboard* pBoard, uint8_t from, uint8_t to, uint8_t promotionKind);
    ~TTemporaryMove();
    TTemporaryMove(const TTemporaryMove&) = delete;
    TTemporaryMove& operator=(const TTemporaryMove&) = delete;
};

namespace forcing_check_lines {
// The safe-check test of the forcing check lines' safe-check list: as
// TChessboard::IsWhiteCheckSafe, but a black pawn of either marking takes
// en passant.
bool IsWhiteCheckSafe(TChessboard& board, uint8_t arrival);
} // namespace forcing_check_lines

namespace threat_stages {
// The take test of the FindForcedMate threat stages: as
// TChessboard::CanBlackCaptureOnSquare, but only an unmarked black pawn
// (exact code 0x82) takes en passant.
bool CanBlackCaptureOnSquare(TChessboard& board, int8_t file, int8_t rank);
} // namespace threat_stages
