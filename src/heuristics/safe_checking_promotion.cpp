// Whether a white pawn of the 7th rank would promote with a check that Black
// can neither take nor answer with the king. The caller has tested that the
// promotion square may be entered (empty, or a black piece to take).
#include "board/chessboard.h"

bool TChessboard::IsSafeCheckingPromotion(int8_t file, int8_t rank, int8_t toFile, int8_t toRank) {
    const uint8_t p = SquareOf(file, rank), q = SquareOf(toFile, toRank);
    if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != q) return false;
    // A pawn pinned to its king may not leave the pin line.
    const uint8_t wk = WhiteKingSquare();
    if (AreAligned(p, wk) && p != wk) {
        const int df = Sign(FileOf(wk) - FileOf(p)), dr = Sign(RankOf(wk) - RankOf(p));
        bool open = true;
        for (int f = FileOf(p) + df, r = RankOf(p) + dr; SquareOf(f, r) != wk; f += df, r += dr)
            if (m_aSquares[SquareOf(f, r)] != 0) {
                open = false;
                break;
            }
        const int fdf = FileOf(p) - FileOf(wk), fdr = RankOf(p) - RankOf(wk);
        const int tdf = FileOf(q) - FileOf(wk), tdr = RankOf(q) - RankOf(wk);
        if (open && fdf * tdr != fdr * tdf && IsPinLineToWhiteKing(file, rank)) return false;
    }
    const uint8_t bk = BlackKingSquare();
    if (!AreAligned(q, bk)) return false;
    m_aSquares[p] = 0;
    bool safe = true;
    const int df = Sign(FileOf(bk) - FileOf(q)), dr = Sign(RankOf(bk) - RankOf(q));
    for (int f = FileOf(q) + df, r = RankOf(q) + dr; SquareOf(f, r) != bk; f += df, r += dr)
        if (m_aSquares[SquareOf(f, r)] != 0) {
            safe = false;
            break;
        }
    if (safe) {
        uint8_t out[2];
        safe = FindUnpinnedBlackAttackerExceptKing(toFile, toRank, out) == 0 &&
               (KingDistance(q, bk) != 1 || IsSquareAttackedByWhite(toFile, toRank));
    }
    m_aSquares[p] = WP;
    return safe;
}
