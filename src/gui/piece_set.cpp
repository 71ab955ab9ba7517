/*
 * Paints the chess pieces, board squares, edge labels and button symbols with QPainter, so none of
 * them is loaded from an image file here. DrawPiece is the one painter for pieces: it maps a
 * 100-unit grid onto any box, so the same shapes serve the board, the promotion choice, the
 * palette and the splash picture. The TPieceSet constructor runs the picture functions and keeps
 * their results, by piece code for light and dark squares and by TPicture value for the symbols.
 * Later SquarePicture calls only look up. Because some pictures contain text, the first
 * GetPieceSet call must come after the QGuiApplication exists.
 */
#include "gui/piece_set.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "board/chess_types.h"

// The constructor bakes these two colours into the cached squares, and the splash board uses them
// too, so both boards match.
const QColor TPieceSet::kLightSquare(240, 217, 181);
const QColor TPieceSet::kDarkSquare(181, 136, 99);

namespace {

// Drives both the square cache and IsPieceCode. A code left out here gets no square picture of its
// own, and RenderPiece returns a blank image for it.
constexpr uint8_t kPieceCodes[12] = {WK, WQ, WR, WB, WN, WP, BK, BQ, BR, BB, BN, BP};

// The size is in pixels, not points, so the text keeps its proportion to the fixed-size pictures
// whatever the screen's DPI.
QFont SansFont(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// A new QImage holds undefined pixels, so the fill is required before painting. Whatever the
// caller does not paint over stays see-through.
QImage Transparent(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage Filled(int w, int h, const QColor& colour) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The pieces are designed on a 100 x 100 grid, standing on y = 90.
void DrawBase(QPainter& p, bool wide) {
    // The slab covers y = 80 to 90. The wide step covers y = 73 to 81, overlapping it by one unit
    // so that no gap shows. Pieces whose body ends near y = 75 need the step to reach the slab;
    // the pawn and knight bodies run down to 81 and pass false.
    p.drawRoundedRect(QRectF(24, 80, 52, 10), 3, 3);
    if (wide)
        p.drawRoundedRect(QRectF(29, 73, 42, 8), 2, 2);
}

// Like the other piece functions, it uses the pen and brush that DrawPiece has set. The order
// matters: the collar and the head are painted after the body and hide its flat top edge at y =
// 48, and the base hides the lower edge at y = 81.
void DrawPawn(QPainter& p) {
    QPainterPath body;
    body.moveTo(32, 81);
    body.cubicTo(34, 66, 41, 58, 43, 48);
    body.lineTo(57, 48);
    body.cubicTo(59, 58, 66, 66, 68, 81);
    body.closeSubpath();
    p.drawPath(body);
    p.drawEllipse(QRectF(37, 43, 26, 8));
    p.drawEllipse(QPointF(50, 32), 12.5, 12.5);
    DrawBase(p, false);
}

void DrawRook(QPainter& p) {
    p.drawPolygon(QPolygonF({{35, 75}, {38, 44}, {62, 44}, {65, 75}}));
    // The battlements: three merlons at y = 18 with two notches down to y = 25. The outline runs
    // in one piece, so the notches show the background instead of being painted over.
    p.drawPolygon(QPolygonF({{31, 45}, {28, 18}, {37, 18}, {37, 25}, {45, 25}, {45, 18}, {55, 18},
                             {55, 25}, {63, 25}, {63, 18}, {72, 18}, {69, 45}}));
    p.drawRoundedRect(QRectF(30, 40, 40, 7), 2, 2);
    DrawBase(p, true);
}

// Expects the outline pen to be active. The slit is drawn last with the detail pen, as it lies on
// top of the filled body, and the outline pen is then put back.
void DrawBishop(QPainter& p, const QPen& detail) {
    QPainterPath body;
    body.moveTo(36, 75);
    body.cubicTo(28, 60, 33, 40, 50, 22);
    body.cubicTo(67, 40, 72, 60, 64, 75);
    body.closeSubpath();
    p.drawPath(body);
    p.drawEllipse(QRectF(34, 66, 32, 9));
    p.drawEllipse(QPointF(50, 16), 6, 6);
    DrawBase(p, true);
    const QPen outline = p.pen();
    p.setPen(detail);
    p.drawLine(QPointF(55, 35), QPointF(46, 50));
    p.setPen(outline);
}

// Head and base use the caller's pen and brush. The eye, mane and nostril need other settings, so
// they come last and the caller's pen and brush are restored at the end.
void DrawKnight(QPainter& p, const QPen& detail, const QBrush& eye) {
    QPainterPath head;
    head.moveTo(71, 81);
    head.cubicTo(77, 60, 76, 30, 58, 19);
    head.lineTo(57, 8);
    head.lineTo(49, 16);
    head.cubicTo(38, 18, 30, 28, 24, 42);
    head.lineTo(16, 54);
    head.cubicTo(14, 62, 21, 67, 28, 62);
    head.lineTo(36, 57);
    head.cubicTo(41, 55, 45, 53, 48, 49);
    head.cubicTo(46, 60, 33, 68, 31, 81);
    head.closeSubpath();
    p.drawPath(head);
    DrawBase(p, false);
    const QPen outline = p.pen();
    const QBrush fill = p.brush();
    p.setPen(Qt::NoPen);
    p.setBrush(eye);
    p.drawEllipse(QPointF(40, 31), 3.5, 3.5);
    p.setPen(detail);
    // The mane is an open curve. With a brush set, drawPath would also fill the area between the
    // curve and the line joining its ends.
    p.setBrush(Qt::NoBrush);
    QPainterPath mane;
    mane.moveTo(60, 24);
    mane.cubicTo(70, 38, 71, 58, 66, 76);
    p.drawPath(mane);
    // The nostril: a point takes the width and round cap of the detail pen, so it appears as a dot
    // 2.6 units across.
    p.drawPoint(QPointF(21, 56));
    p.setPen(outline);
    p.setBrush(fill);
}

void DrawQueen(QPainter& p) {
    p.drawPolygon(QPolygonF({{33, 72}, {19, 32}, {33, 54}, {35, 23}, {44, 50}, {50, 19}, {56, 50},
                             {65, 23}, {67, 54}, {81, 32}, {67, 72}}));
    // The balls sit on the five points of the crown and are painted after it, so they cover the
    // sharp corners.
    for (const QPointF& tip : {QPointF(19, 30), QPointF(35, 21), QPointF(50, 16), QPointF(65, 21), QPointF(81, 30)})
        p.drawEllipse(tip, 5, 5);
    p.drawEllipse(QRectF(31, 65, 38, 10));
    DrawBase(p, true);
}

void DrawKing(QPainter& p) {
    QPainterPath cross;
    cross.addRect(QRectF(46.5, 6, 7, 26));
    cross.addRect(QRectF(40, 12, 20, 7));
    // The two bars of the cross overlap. Under the default odd-even rule the overlap would count
    // as outside and leave a hole; the winding rule keeps it filled, and simplified() then gives
    // one outline without lines across the middle.
    cross.setFillRule(Qt::WindingFill);
    p.drawPath(cross.simplified());
    QPainterPath body;
    body.moveTo(33, 73);
    body.cubicTo(18, 56, 24, 36, 40, 38);
    body.cubicTo(45, 39, 48, 44, 50, 50);
    body.cubicTo(52, 44, 55, 39, 60, 38);
    body.cubicTo(76, 36, 82, 56, 67, 73);
    body.closeSubpath();
    p.drawPath(body);
    // This oval is painted over the dip where the two lobes of the body meet at (50, 50) and over
    // the foot of the cross, joining them.
    p.drawEllipse(QRectF(42, 30, 16, 20));
    p.drawEllipse(QRectF(31, 65, 38, 10));
    DrawBase(p, true);
}

// Paints one piece into the box, on top of what is already there. Colour comes from the full code,
// the shape from its low five bits. save() and restore() keep the transform, pens, brush and
// antialiasing hint from leaking into the caller's painter, which Promotion and Palette reuse for
// the next piece.
void DrawPiece(QPainter& p, uint8_t code, const QRectF& box) {
    const bool white = IsWhitePiece(code);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(box.topLeft());
    // Pen widths scale along with the shapes. In a 46-pixel box the 3.4-unit outline becomes about
    // 1.6 pixels wide, in a 25-pixel box 0.85.
    p.scale(box.width() / 100.0, box.height() / 100.0);
    // The gradient runs from x = 20 to x = 80 of the grid, not of each shape, so body, collar and
    // base of a piece share one continuous shading from left to right.
    QLinearGradient shade(20, 0, 80, 0);
    if (white) {
        shade.setColorAt(0, QColor(255, 255, 255));
        shade.setColorAt(1, QColor(222, 222, 214));
    } else {
        shade.setColorAt(0, QColor(78, 78, 82));
        shade.setColorAt(1, QColor(22, 22, 24));
    }
    QPen outline(white ? QColor(28, 28, 28) : QColor(0, 0, 0), 3.4);
    outline.setJoinStyle(Qt::RoundJoin);
    // Inner lines must stand out from the fill: dark on a white piece, light on a black one, where
    // the black outline colour would hardly be seen.
    QPen detail(white ? QColor(28, 28, 28) : QColor(225, 225, 225), 2.6);
    detail.setCapStyle(Qt::RoundCap);
    p.setPen(outline);
    p.setBrush(shade);
    // The mask drops the bits above the low five, so both colours of a kind reach the same case. A
    // kind without a case paints nothing.
    switch (code & 0x1F) {
    case PK_KING: DrawKing(p); break;
    case PK_QUEEN: DrawQueen(p); break;
    case PK_ROOK: DrawRook(p); break;
    case PK_BISHOP: DrawBishop(p, detail); break;
    case PK_KNIGHT: DrawKnight(p, detail, white ? QBrush(QColor(28, 28, 28)) : QBrush(QColor(225, 225, 225))); break;
    case PK_PAWN: DrawPawn(p); break;
    default: break;
    }
    p.restore();
}

// A rounded button face with a light gradient.
void DrawButtonFace(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom) {
    // The gradient is vertical and spans exactly the given rectangle. The function leaves its own
    // pen and brush set, so callers choose theirs afterwards.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(QColor(110, 110, 110), 1));
    p.setBrush(g);
    p.drawRoundedRect(r, 4, 4);
}

QImage Arrow(int w, int h, bool right) {
    QImage image = Transparent(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawButtonFace(p, QRectF(1, 1, w - 2, h - 2), QColor(250, 250, 250), QColor(205, 215, 228));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 160));
    // The triangle scales with the width. For w = 29, s is 6.38: the right arrow has its base at x
    // = 8.1, its tip at x = 22.8, and reaches 8.9 above and below the centre.
    const double cx = w / 2.0, cy = h / 2.0, s = w * 0.22;
    if (right)
        p.drawPolygon(QPolygonF({{cx - s, cy - s * 1.4}, {cx + s * 1.3, cy}, {cx - s, cy + s * 1.4}}));
    else
        p.drawPolygon(QPolygonF({{cx + s, cy - s * 1.4}, {cx - s * 1.3, cy}, {cx + s, cy + s * 1.4}}));
    return image;
}

// An upward and a downward triangle, mirrored about y = 15, the middle of the picture. Only the
// colour depends on setup.
QImage StipulationArrows(bool setup) {
    QImage image = Transparent(22, 30);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(setup ? QColor(50, 117, 168) : QColor(60, 60, 60));
    p.drawPolygon(QPolygonF({{11, 3}, {18, 12}, {4, 12}}));
    p.drawPolygon(QPolygonF({{11, 27}, {18, 18}, {4, 18}}));
    return image;
}

// The Start/stop faces: a round button with a symbol.
QImage Face(TPicture which) {
    QImage image = Transparent(51, 39);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QColor top(245, 245, 245), bottom(200, 205, 212);
    // This first switch picks the button's colours only; faces not named here keep the neutral
    // grey. The symbol is chosen by the second switch, after the button has been painted beneath
    // it.
    switch (which) {
    case TPicture::FaceStop: top = QColor(255, 200, 190); bottom = QColor(215, 90, 75); break;
    case TPicture::FaceSolvedMate: top = QColor(210, 250, 210); bottom = QColor(90, 180, 90); break;
    case TPicture::FaceSolvedNoMate: top = QColor(255, 240, 200); bottom = QColor(220, 170, 70); break;
    default: break;
    }
    // The button fills only y = 2 to 31 of the 39 rows; the rest stays transparent. Symbols are
    // therefore centred on y = 16.5, not on the middle of the image.
    DrawButtonFace(p, QRectF(2, 2, 47, 29), top, bottom);
    const QColor ink(35, 35, 35);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    switch (which) {
    case TPicture::FaceStop: p.drawRect(QRectF(19, 10, 13, 13)); break;
    case TPicture::FaceResume:
        p.drawRect(QRectF(16, 9, 4, 15));
        p.drawPolygon(QPolygonF({{23, 9}, {35, 16.5}, {23, 24}}));
        break;
    case TPicture::FaceBlackFound:
    case TPicture::FaceBlackNotFound:
    case TPicture::FaceBlackNoPlies: {
        p.setBrush(QColor(20, 20, 20));
        p.drawPolygon(QPolygonF({{18, 9}, {32, 16.5}, {18, 24}}));
        // The pen was off for the filled triangle, but the circle, the question mark and the slash
        // that may follow are all drawn by the pen. The brush is switched off so that the circle
        // stays a ring.
        p.setPen(QPen(ink, 2));
        p.setBrush(Qt::NoBrush);
        if (which == TPicture::FaceBlackFound)
            p.drawEllipse(QPointF(40, 16.5), 4, 4);
        else if (which == TPicture::FaceBlackNotFound)
            p.drawText(QRectF(34, 7, 14, 20), Qt::AlignCenter, QStringLiteral("?"));
        else
            p.drawLine(QPointF(36, 12), QPointF(44, 21));
        break;
    }
    default:
        // The plain and the two solved faces share this triangle and differ only in the button
        // colours chosen above.
        p.drawPolygon(QPolygonF({{19, 9}, {33, 16.5}, {19, 24}}));
        break;
    }
    return image;
}

QImage Promotion(bool rank8) {
    // Four quarters: queen, rook, bishop, knight of the promoting side.
    const uint8_t colour = rank8 ? WHITE : BLACK;
    QImage image = Filled(50, 50, QColor(255, 255, 224));
    QPainter p(&image);
    const uint8_t kinds[4] = {PK_QUEEN, PK_ROOK, PK_BISHOP, PK_KNIGHT};
    // i % 2 gives the column and i / 2 the row: queen top left, rook top right, bishop bottom
    // left, knight bottom right. For i = 2 the box starts at (0, 25).
    for (int i = 0; i < 4; ++i)
        DrawPiece(p, uint8_t(colour | kinds[i]), QRectF((i % 2) * 25, (i / 2) * 25, 25, 25));
    // The dividing lines come after the pieces so that no piece covers them.
    p.setPen(QColor(160, 160, 120));
    p.drawLine(25, 0, 25, 49);
    p.drawLine(0, 25, 49, 25);
    return image;
}

QImage CurvedArrow(int w, int h, bool back) {
    QImage image = Transparent(w, h);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawButtonFace(p, QRectF(1, 1, w - 2, h - 2), QColor(250, 250, 250), QColor(205, 215, 228));
    // The arrow is designed pointing left. For the other direction this maps x to w - x: with w =
    // 31 the tip moves from 4.34 to 26.66. The translation has to precede the scaling, because Qt
    // applies the later call to the coordinates first; reversed, the arrow would land outside the
    // image.
    if (!back) {
        p.translate(w, 0);
        p.scale(-1, 1);
    }
    const QColor ink(40, 90, 160);
    QPainterPath arc;
    arc.moveTo(w * 0.35, h * 0.38);
    arc.cubicTo(w * 0.85, h * 0.30, w * 0.85, h * 0.80, w * 0.45, h * 0.76);
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPolygon(QPolygonF({{w * 0.14, h * 0.38}, {w * 0.40, h * 0.18}, {w * 0.40, h * 0.58}}));
    return image;
}

// A diskette with a light upper field and a dark lower one. The modified state is marked twice, by
// a blue instead of a greyish body and by a red dot at the corner.
QImage Save(bool modified) {
    QImage image = Transparent(33, 36);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 60), 1.2));
    p.setBrush(modified ? QColor(70, 110, 190) : QColor(150, 160, 175));
    p.drawRoundedRect(QRectF(4, 5, 25, 26), 2, 2);
    p.setBrush(QColor(245, 245, 245));
    p.drawRect(QRectF(9, 6, 15, 9));
    p.setBrush(QColor(60, 60, 70));
    p.drawRect(QRectF(10, 21, 13, 9));
    if (modified) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(230, 40, 30));
        p.drawEllipse(QPointF(27, 6), 4.5, 4.5);
    }
    return image;
}

// A chip with four pins on each side, at y = 6, 13, 20 and 27. Disabling it changes only the
// colours.
QImage Threads(bool enabled) {
    QImage image = Transparent(28, 33);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawButtonFace(p, QRectF(1, 1, 26, 31), enabled ? QColor(60, 60, 66) : QColor(150, 150, 150),
                   enabled ? QColor(25, 25, 30) : QColor(110, 110, 110));
    p.setPen(QPen(enabled ? QColor(200, 200, 200) : QColor(180, 180, 180), 1));
    for (int i = 0; i < 4; ++i) {
        p.drawLine(QPointF(0, 6 + 7 * i), QPointF(3, 6 + 7 * i));
        p.drawLine(QPointF(25, 6 + 7 * i), QPointF(28, 6 + 7 * i));
    }
    return image;
}

QImage AddTag() {
    QImage image = Transparent(33, 33);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 90, 30), 1.2));
    p.setBrush(QColor(250, 215, 120));
    p.drawPolygon(QPolygonF({{4, 10}, {20, 10}, {29, 17}, {20, 24}, {4, 24}}));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(21, 17), 2, 2);
    p.setPen(QPen(QColor(30, 130, 30), 2.5));
    p.drawLine(QPointF(11, 13), QPointF(11, 21));
    p.drawLine(QPointF(7, 17), QPointF(15, 17));
    return image;
}

QImage Gear() {
    QImage image = Transparent(26, 28);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Puts the origin at the centre of the image, so that rotate() turns the teeth around the hub.
    p.translate(13, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 95, 105));
    // Eight turns of 45 degrees make a full circle. Each tooth reaches from 11 to 5 units off the
    // centre, and the disc of radius 8 painted next covers the inner ends.
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-2.5, -11, 5, 6));
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 8, 8);
    p.setBrush(QColor(240, 240, 240));
    p.drawEllipse(QPointF(0, 0), 3.5, 3.5);
    return image;
}

QImage ThreadSelector() {
    QImage image = Transparent(10, 11);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(50, 50, 50));
    p.drawPolygon(QPolygonF({{5, 0}, {10, 4.5}, {0, 4.5}}));
    p.drawPolygon(QPolygonF({{5, 11}, {10, 6.5}, {0, 6.5}}));
    return image;
}

// Six columns in the order of kinds, white pieces in the upper row and black in the lower. Cells
// are 26 pixels wide at a pitch of 32 by 27, so the black pawn's cell starts at (163, 28) and ends
// within the 193 x 55 image.
QImage Palette(bool setup) {
    QImage image = Filled(193, 55, setup ? QColor(195, 227, 235) : QColor(236, 236, 236));
    QPainter p(&image);
    const uint8_t kinds[6] = {PK_KING, PK_QUEEN, PK_ROOK, PK_BISHOP, PK_KNIGHT, PK_PAWN};
    for (int column = 0; column < 6; ++column)
        for (int row = 0; row < 2; ++row) {
            const QRectF cell(32 * column + 3, 27 * row + 1, 26, 26);
            // Outside setup the pieces are faded to 35 percent. DrawPiece does not set an opacity
            // of its own, so this one applies to what it paints.
            p.setOpacity(setup ? 1.0 : 0.35);
            DrawPiece(p, uint8_t((row ? BLACK : WHITE) | kinds[column]), cell);
        }
    return image;
}

QImage CommentMark() {
    QImage image = Transparent(18, 15);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 120, 20), 1));
    p.setBrush(QColor(255, 236, 140));
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(1, 1, 15, 9), 3, 3);
    // The tail begins at y = 10, exactly the lower edge of the bubble. The parts touch without
    // overlapping, so the default fill rule is enough here, unlike for the cross and the hand.
    bubble.moveTo(4, 10);
    bubble.lineTo(4, 14);
    bubble.lineTo(8, 10);
    p.drawPath(bubble.simplified());
    return image;
}

// One stem from the lower left that forks at (6.5, 6.5). The three lines are drawn separately, and
// the round caps close the joint.
QImage BranchMarker() {
    QImage image = Transparent(13, 13);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 60, 10), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2, 11), QPointF(6.5, 6.5));
    p.drawLine(QPointF(6.5, 6.5), QPointF(6.5, 1.5));
    p.drawLine(QPointF(6.5, 6.5), QPointF(11, 2));
    return image;
}

// A coloured disc with a white sign: a tick for MarkReached, a dash for MarkLeft and a dot
// otherwise. The dot is filled, so that branch turns off the pen which the two line signs need.
QImage Mark(TPicture which) {
    QImage image = Transparent(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QColor colour = which == TPicture::MarkStart     ? QColor(80, 120, 200)
                          : which == TPicture::MarkReached ? QColor(40, 160, 40)
                                                           : QColor(210, 120, 30);
    p.setBrush(colour);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    if (which == TPicture::MarkReached) {
        p.drawLine(QPointF(4.5, 8), QPointF(7, 11));
        p.drawLine(QPointF(7, 11), QPointF(11.5, 5));
    } else if (which == TPicture::MarkLeft) {
        p.drawLine(QPointF(5, 8), QPointF(11, 8));
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
    }
    return image;
}

// The hand that leaves or enters position setting.
QImage Tool(bool setup) {
    QImage image = Transparent(34, 40);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawButtonFace(p, QRectF(1, 1, 32, 38), setup ? QColor(215, 240, 250) : QColor(250, 250, 250),
                   setup ? QColor(130, 190, 215) : QColor(205, 210, 220));
    p.setPen(QPen(QColor(90, 60, 30), 1.2));
    p.setBrush(QColor(250, 215, 170));
    QPainterPath hand;
    hand.addRoundedRect(QRectF(9, 17, 16, 15), 5, 5);
    for (int i = 0; i < 4; ++i)
        hand.addRoundedRect(QRectF(9 + 4 * i, 7 + (i == 0 || i == 3 ? 4 : 0), 4, 14), 2, 2);
    hand.addRoundedRect(QRectF(22, 18, 8, 4), 2, 2);
    // Palm, fingers and thumb overlap. The winding rule keeps the overlaps filled, and
    // simplified() removes the inner edges so that only the hand's outline is stroked.
    hand.setFillRule(Qt::WindingFill);
    p.drawPath(hand.simplified());
    return image;
}

QImage SplashPicture() {
    // Not cleared first, unlike the other pictures: the gradient below covers the whole image.
    QImage image(380, 500, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 500);
    g.setColorAt(0, QColor(235, 245, 250));
    g.setColorAt(1, QColor(150, 195, 215));
    p.fillRect(image.rect(), g);
    // A 4 x 4 board of 50-pixel squares with its corner at (90, 150). An even f + r is light,
    // which puts a light square in the top left; the three pieces below stand exactly on squares
    // of this grid.
    for (int f = 0; f < 4; ++f)
        for (int r = 0; r < 4; ++r)
            p.fillRect(90 + 50 * f, 150 + 50 * r, 50, 50, (f + r) % 2 ? TPieceSet::kDarkSquare : TPieceSet::kLightSquare);
    DrawPiece(p, WK, QRectF(140, 200, 50, 50));
    DrawPiece(p, BK, QRectF(190, 250, 50, 50));
    DrawPiece(p, WQ, QRectF(90, 150, 50, 50));
    p.setPen(QColor(30, 60, 90));
    p.setFont(SansFont(40, true));
    p.drawText(QRectF(0, 40, 380, 70), Qt::AlignCenter, QStringLiteral("Quorvane"));
    p.setFont(SansFont(16));
    p.drawText(QRectF(0, 390, 380, 40), Qt::AlignCenter, QStringLiteral("#n"));
    return image;
}

QImage FileLetterPicture(bool flipped) {
    QImage image = Filled(400, 38, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QColor(60, 60, 60));
    p.setFont(SansFont(16, true));
    for (int column = 0; column < 8; ++column) {
        // From left to right a to h, or h to a when flipped: column 0 then gives 'a' + 7 = 'h'.
        // Each letter is centred in a 50-pixel column.
        const char letter = char('a' + (flipped ? 7 - column : column));
        p.drawText(QRect(50 * column, 0, 50, 38), Qt::AlignCenter, QString(QChar(letter)));
    }
    return image;
}

QImage RankDigitPicture(bool flipped) {
    QImage image = Filled(30, 400, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QColor(60, 60, 60));
    p.setFont(SansFont(16, true));
    for (int row = 0; row < 8; ++row) {
        // Row 2, for example, shows rank 6, or rank 3 when flipped.
        const int rank = flipped ? row + 1 : 8 - row; // row 0 is the top
        p.drawText(QRect(0, 50 * row, 30, 50), Qt::AlignCenter, QString::number(rank));
    }
    return image;
}

} // namespace

// Renders everything up front, so that later painting needs only lookups. Each piece is laid over
// a square already filled with its colour, once for light and once for dark.
TPieceSet::TPieceSet() {
    for (const bool light : {false, true}) {
        const QColor colour = light ? kLightSquare : kDarkSquare;
        auto& map = light ? m_lightSquares : m_darkSquares;
        // Key 0 is the empty square. SquarePicture falls back on it, so it must be present in both
        // maps.
        map[0] = Filled(kSquareSize, kSquareSize, colour);
        for (uint8_t code : kPieceCodes) {
            QImage square = Filled(kSquareSize, kSquareSize, colour);
            QPainter p(&square);
            p.drawImage(0, 0, RenderPiece(code, kSquareSize));
            map[code] = square;
        }
    }
    for (const bool flipped : {false, true}) {
        m_fileLetters[flipped] = FileLetterPicture(flipped);
        m_rankDigits[flipped] = RankDigitPicture(flipped);
    }
    // The enum value is the index into m_pictures, so a TPicture value added later needs its own
    // call here to get a picture.
    auto set = [this](TPicture which, QImage image) { m_pictures[size_t(which)] = std::move(image); };
    set(TPicture::PreviousProblem, Arrow(29, 29, false));
    set(TPicture::NextProblem, Arrow(29, 29, true));
    set(TPicture::StipulationPlay, StipulationArrows(false));
    set(TPicture::StipulationSetup, StipulationArrows(true));
    for (TPicture face : {TPicture::FaceStop, TPicture::FaceResume, TPicture::FacePlain, TPicture::FaceSolvedMate,
                          TPicture::FaceSolvedNoMate, TPicture::FaceBlackFound, TPicture::FaceBlackNotFound,
                          TPicture::FaceBlackNoPlies})
        set(face, Face(face));
    set(TPicture::PromotionRank8, Promotion(true));
    set(TPicture::PromotionRank1, Promotion(false));
    set(TPicture::TakeBack, CurvedArrow(29, 29, true));
    set(TPicture::Redo, CurvedArrow(31, 30, false));
    set(TPicture::SaveModified, Save(true));
    set(TPicture::SaveSaved, Save(false));
    set(TPicture::ThreadsEnabled, Threads(true));
    set(TPicture::ThreadsDisabled, Threads(false));
    set(TPicture::AddTag, AddTag());
    set(TPicture::Options, Gear());
    set(TPicture::ThreadSelector, ThreadSelector());
    set(TPicture::PaletteSetup, Palette(true));
    set(TPicture::PalettePlay, Palette(false));
    set(TPicture::CommentMark, CommentMark());
    set(TPicture::BranchMarker, BranchMarker());
    for (TPicture mark : {TPicture::MarkStart, TPicture::MarkReached, TPicture::MarkLeft})
        set(mark, Mark(mark));
    set(TPicture::ToolPlay, Tool(false));
    set(TPicture::ToolSetup, Tool(true));
    set(TPicture::Splash, SplashPicture());
}

// True only for the twelve codes in the table; 0, the key of the empty square, is not expected
// among them.
bool TPieceSet::IsPieceCode(uint8_t code) {
    for (uint8_t c : kPieceCodes)
        if (c == code)
            return true;
    return false;
}

// Returns a size x size image with a transparent background, entirely transparent if the code is
// no piece. With size 50 the margin is 2 pixels and the piece gets a 46 x 46 box.
QImage TPieceSet::RenderPiece(uint8_t code, int size) {
    QImage image = Transparent(size, size);
    if (IsPieceCode(code)) {
        QPainter p(&image);
        // A small margin keeps the outline inside the square.
        const double margin = size * 0.04;
        DrawPiece(p, code, QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
    }
    return image;
}

// A code without a picture gives the empty square of the same shade instead of failing. The
// reference points into the map and stays valid as long as this piece set does.
const QImage& TPieceSet::SquarePicture(uint8_t code, bool lightSquare) const {
    const auto& map = lightSquare ? m_lightSquares : m_darkSquares;
    auto it = map.find(code);
    return it != map.end() ? it->second : map.at(0);
}

// The set is built on the first call, which therefore bears the cost of rendering; later calls
// return the same object. C++ guarantees that this initialisation runs only once, even with
// several threads.
const TPieceSet& GetPieceSet() {
    static const TPieceSet pieceSet;
    return pieceSet;
}
