// Our own pictures for the window: the piece set on both square colours, the
// board coordinates, the piece palette and the buttons. Everything is drawn
// once with vector paths into images when first asked for (after the
// application object exists) and then only copied.
#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>
#include <map>

// The small pictures of the window besides the pieces, each at its fixed size.
enum class TPicture : uint8_t {
    PreviousProblem,   // 29 x 29
    NextProblem,       // 29 x 29
    StipulationPlay,   // 22 x 30
    StipulationSetup,  // 22 x 30
    FaceStop,          // 51 x 39 (all faces)
    FaceResume,
    FacePlain,
    FaceSolvedMate,
    FaceSolvedNoMate,
    FaceBlackFound,
    FaceBlackNotFound,
    FaceBlackNoPlies,
    PromotionRank8,    // 50 x 50
    PromotionRank1,
    TakeBack,          // 29 x 29
    Redo,              // 31 x 30
    SaveModified,      // 33 x 36
    SaveSaved,
    ThreadsEnabled,    // 28 x 33
    ThreadsDisabled,
    AddTag,            // 33 x 33
    Options,           // 26 x 28
    ThreadSelector,    // 10 x 11
    PaletteSetup,      // 193 x 55
    PalettePlay,
    CommentMark,       // 18 x 15
    BranchMarker,      // 13 x 13
    MarkStart,         // 16 x 16 (three marks)
    MarkReached,
    MarkLeft,
    ToolPlay,          // 34 x 40
    ToolSetup,
    Splash,            // 380 x 500
    Count
};

class TPieceSet {
public:
    static constexpr int kSquareSize = 50;
    static const QColor kLightSquare;
    static const QColor kDarkSquare;

    TPieceSet();

    // The twelve piece codes of chess_types.h.
    static bool IsPieceCode(uint8_t code);
    // One piece on a transparent background, size x size pixels.
    static QImage RenderPiece(uint8_t code, int size);

    // A square of 50 x 50 with the piece (code 0 or an unknown code: empty).
    const QImage& SquarePicture(uint8_t code, bool lightSquare) const;
    const QImage& FileLetters(bool flipped) const { return m_fileLetters[flipped ? 1 : 0]; } // 400 x 38
    const QImage& RankDigits(bool flipped) const { return m_rankDigits[flipped ? 1 : 0]; }   // 30 x 400
    const QImage& Picture(TPicture which) const { return m_pictures[size_t(which)]; }

private:
    std::map<uint8_t, QImage> m_lightSquares;
    std::map<uint8_t, QImage> m_darkSquares;
    QImage m_fileLetters[2];
    QImage m_rankDigits[2];
    QImage m_pictures[size_t(TPicture::Count)];
};

// The one set of the process, built on first use on the GUI thread.
const TPieceSet& GetPieceSet();
