// Draws the shipped skins: data/Skins/default (dark graphite with a teal read-out, the play-list
// window docked below) and data/Skins/daylight (light, with an amber read-out, docked to the
// right). Every face, digit strip and icon is drawn from shapes, never from fonts, so the output
// is the same on every machine; skin.ini is written from the same rectangles the faces are drawn
// at.
// Usage: sorvel-make-skins <Skins folder>   (writes <folder>/default/ and <folder>/daylight/)
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------- files

void Put(std::string& out, uint32_t v, int bytes)
{
    // The low byte goes first, as the bitmap and icon formats want it: Put(out, 54, 4) appends 36
    // 00 00 00 in hex. The count may be at most 4, because shifting a 32-bit value by 32 bits or
    // more is undefined.
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Replaces the whole file. If it cannot be opened, the stream is already in its failed state, the
// write does nothing and the result is false. Binary mode keeps the bytes as given, which the
// pictures need and which leaves the line ends of skin.ini exactly as Ini built them.
bool WriteFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// 24-bit bottom-up Windows bitmap.
bool WriteBmp(const std::string& name, const QImage& source)
{
    // The rows are read below as QRgb values, so the picture must first be in a format with 32
    // bits for a pixel, whatever format the caller used.
    const QImage img = source.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    // Bitmap rows are padded to a multiple of four bytes. A row of 5 pixels takes 15 bytes, (15 +
    // 3) & ~3 gives 16, and one zero byte is appended; a row of 400 pixels takes 1200 bytes and
    // needs none.
    const int stride = (w * 3 + 3) & ~3;
    std::string out;
    out += "BM";
    // The pixels begin after a file header of 14 bytes and an information header of 40, hence 54.
    // The file size and the image size written here hold only while the loop below appends exactly
    // stride bytes for a row.
    Put(out, 54 + stride * h, 4);
    Put(out, 0, 4);
    Put(out, 54, 4);
    Put(out, 40, 4);
    Put(out, w, 4);
    Put(out, h, 4);
    Put(out, 1, 2);
    Put(out, 24, 2);
    Put(out, 0, 4);
    Put(out, stride * h, 4);
    Put(out, 2835, 4);  // 72 dpi
    Put(out, 2835, 4);
    Put(out, 0, 4);
    Put(out, 0, 4);
    // A positive height in the header means that the bottom row is stored first. Writing from the
    // top would show the picture upside down.
    for (int y = h - 1; y >= 0; --y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.push_back(static_cast<char>(qBlue(line[x])));
            out.push_back(static_cast<char>(qGreen(line[x])));
            out.push_back(static_cast<char>(qRed(line[x])));
        }
        out.append(stride - w * 3, '\0');
    }
    return WriteFile(name, out);
}

// An icon file with 32-bit images (each with its AND mask), smallest first.
bool WriteIco(const std::string& name, const std::vector<QImage>& images)
{
    // An icon file is a head of 6 bytes, a directory entry of 16 bytes for each image, and then
    // the image data. The data blocks are built before the directory, because the entries state
    // their sizes and positions.
    std::string out;
    Put(out, 0, 2);
    Put(out, 1, 2);
    Put(out, static_cast<uint32_t>(images.size()), 2);
    std::vector<std::string> blobs;
    for (const QImage& source : images) {
        // The format must have alpha that is not multiplied into the colours: the alpha goes into
        // the file as the fourth byte of a pixel and also decides the mask bits.
        const QImage img = source.convertToFormat(QImage::Format_ARGB32);
        const int w = img.width(), h = img.height();
        // The mask has one bit for a pixel, with rows padded to 32 bits. Widths of 16 and 32 both
        // give 4 bytes; a width of 48 would give (48 + 31) / 32 = 2 words, so 8 bytes.
        const int maskStride = ((w + 31) / 32) * 4;
        std::string b;
        Put(b, 40, 4);
        Put(b, w, 4);
        // The height in an icon's header counts the colour rows and the mask rows together, so the
        // 16-pixel image says 32.
        Put(b, 2 * h, 4);
        Put(b, 1, 2);
        Put(b, 32, 2);
        Put(b, 0, 4);
        Put(b, w * h * 4 + maskStride * h, 4);
        for (int i = 0; i < 4; ++i) Put(b, 0, 4);
        for (int y = h - 1; y >= 0; --y) {
            const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < w; ++x) Put(b, line[x], 4);  // B G R A in file order
        }
        for (int y = h - 1; y >= 0; --y) {
            const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            // A set bit makes the pixel see-through, and the leftmost pixel takes the highest bit:
            // pixel 10 sets 0x20 in byte 1 of the row. Only fully transparent pixels are marked,
            // so half-covered rims stay visible and are softened by their alpha.
            std::string row(maskStride, '\0');
            for (int x = 0; x < w; ++x)
                if (qAlpha(line[x]) == 0)
                    row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
            b += row;
        }
        blobs.push_back(std::move(b));
    }
    // The first image starts right after the directory. With two images that is 6 + 32 = 38. The
    // 16-pixel block takes 40 + 1024 + 64 = 1128 bytes, so the 32-pixel one starts at 1166. The
    // order of the blocks appended at the end must match the order of these entries.
    uint32_t offset = 6 + 16 * static_cast<uint32_t>(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int w = images[i].width(), h = images[i].height();
        // A side has a single byte in the directory, where 0 stands for 256.
        out.push_back(static_cast<char>(w >= 256 ? 0 : w));
        out.push_back(static_cast<char>(h >= 256 ? 0 : h));
        Put(out, 0, 2);
        Put(out, 1, 2);
        Put(out, 32, 2);
        Put(out, static_cast<uint32_t>(blobs[i].size()), 4);
        Put(out, offset, 4);
        offset += static_cast<uint32_t>(blobs[i].size());
    }
    for (const auto& b : blobs) out += b;
    return WriteFile(name, out);
}

// ---------------------------------------------------------------- look

struct Theme {
    // The colour that stands for "not part of the window". Finish and OverBackdrop write it for
    // pixels less than half covered, and skin.ini names it for both windows and for add.bmp.
    // Neither theme changes it. A theme colour equal to it would be taken for a hole in the face.
    QColor mask{255, 0, 255};
    QColor frameTop, frameBottom;  // window body gradient
    QColor edgeLight, edgeDark;    // outer rim
    QColor panel, panelEdge;       // the read-out
    QColor text, textDim, accent, accentDim;
    QColor button, buttonTop, buttonEdge, buttonDown, glyph, glyphDown;
    QColor track, groove, trackFill, thumb,
        thumbEdge;  // track: on the read-out, groove: on the body
    QColor record, play;
    QColor digitOn, digitOff;  // read-out digits on the panel colour
    QColor treeBack, treeText, treeSelBack, treeSelText, treePlaying;
    // The corner radius of both window bodies. WriteSkin also insets the regions named
    // NotCropRegion by it, so the drawn corners and the described ones move together.
    int radius = 10;
};

// Fills in the theme's colours other than the mask. The colour fields have no defaults, so one
// left out would stay an invalid QColor, which reads as black; a new field needs a value here and
// in Daylight.
Theme Graphite()
{
    Theme t;
    t.frameTop = QColor(0x2A, 0x30, 0x3A);
    t.frameBottom = QColor(0x1C, 0x21, 0x29);
    t.edgeLight = QColor(0x45, 0x4E, 0x5C);
    t.edgeDark = QColor(0x0E, 0x11, 0x16);
    t.panel = QColor(0x0B, 0x10, 0x15);
    t.panelEdge = QColor(0x05, 0x07, 0x0A);
    t.text = QColor(0xE6, 0xED, 0xF3);
    t.textDim = QColor(0x8B, 0x98, 0xA9);
    t.accent = QColor(0x2D, 0xD4, 0xBF);
    t.accentDim = QColor(0x13, 0x4E, 0x4A);
    t.button = QColor(0x30, 0x37, 0x42);
    t.buttonTop = QColor(0x3A, 0x42, 0x4F);
    t.buttonEdge = QColor(0x12, 0x16, 0x1C);
    t.buttonDown = QColor(0x20, 0x25, 0x2D);
    t.glyph = QColor(0xD5, 0xDD, 0xE6);
    t.glyphDown = QColor(0x2D, 0xD4, 0xBF);
    t.track = QColor(0x1F, 0x27, 0x30);
    t.groove = QColor(0x11, 0x15, 0x1B);
    t.trackFill = QColor(0x2D, 0xD4, 0xBF);
    t.thumb = QColor(0xE6, 0xED, 0xF3);
    t.thumbEdge = QColor(0x0B, 0x10, 0x15);
    t.record = QColor(0xF4, 0x5B, 0x69);
    t.play = QColor(0x2D, 0xD4, 0xBF);
    // The unlit colour is kept close to the panel colour. DigitStrip paints the unlit segments
    // with it, and a stronger one would make the figures hard to read.
    t.digitOn = QColor(0x5E, 0xEA, 0xD4);
    t.digitOff = QColor(0x15, 0x22, 0x26);
    t.treeBack = QColor(0x14, 0x18, 0x1E);
    t.treeText = QColor(0xD5, 0xDD, 0xE6);
    t.treeSelBack = QColor(0x13, 0x4E, 0x4A);
    t.treeSelText = QColor(0xFF, 0xFF, 0xFF);
    t.treePlaying = QColor(0x2D, 0xD4, 0xBF);
    t.radius = 10;
    return t;
}

// The light counterpart of Graphite, with the same fields. The button and its top share one white
// here, so the released button's gradient is flat and its edge colour alone sets it off from the
// body.
Theme Daylight()
{
    Theme t;
    t.frameTop = QColor(0xF7, 0xF8, 0xFA);
    t.frameBottom = QColor(0xE3, 0xE7, 0xEC);
    t.edgeLight = QColor(0xFF, 0xFF, 0xFF);
    t.edgeDark = QColor(0xA7, 0xB0, 0xBC);
    t.panel = QColor(0xFF, 0xF8, 0xEC);
    t.panelEdge = QColor(0xC9, 0xB8, 0x9B);
    t.text = QColor(0x2B, 0x21, 0x14);
    t.textDim = QColor(0x8A, 0x74, 0x55);
    t.accent = QColor(0xEA, 0x8A, 0x0C);
    t.accentDim = QColor(0xF6, 0xD9, 0xA8);
    t.button = QColor(0xFF, 0xFF, 0xFF);
    t.buttonTop = QColor(0xFF, 0xFF, 0xFF);
    t.buttonEdge = QColor(0xB4, 0xBD, 0xC8);
    t.buttonDown = QColor(0xE2, 0xE6, 0xEB);
    t.glyph = QColor(0x3A, 0x44, 0x52);
    t.glyphDown = QColor(0xD9, 0x77, 0x06);
    t.track = QColor(0xEB, 0xDD, 0xC6);
    t.groove = QColor(0xCB, 0xD2, 0xDB);
    t.trackFill = QColor(0xEA, 0x8A, 0x0C);
    t.thumb = QColor(0xFF, 0xFF, 0xFF);
    t.thumbEdge = QColor(0x8C, 0x96, 0xA3);
    t.record = QColor(0xDC, 0x26, 0x26);
    t.play = QColor(0xEA, 0x8A, 0x0C);
    t.digitOn = QColor(0x3B, 0x2A, 0x12);
    t.digitOff = QColor(0xF3, 0xE8, 0xD5);
    t.treeBack = QColor(0xFF, 0xFF, 0xFF);
    t.treeText = QColor(0x1F, 0x29, 0x33);
    t.treeSelBack = QColor(0xEA, 0x8A, 0x0C);
    t.treeSelText = QColor(0xFF, 0xFF, 0xFF);
    t.treePlaying = QColor(0xC2, 0x41, 0x0C);
    // Larger than the other skin's radius. The corner pieces of the play-list face are 24 pixels
    // wide and its top band 30 high, so the curve still fits inside them and is not cut by a tile.
    t.radius = 16;
    return t;
}

// ---------------------------------------------------------------- glyphs

enum class Glyph {
    // Marks a channel key in a layout. DrawGlyph draws nothing for it, and DrawMain takes it as
    // the sign to draw a flat pad instead of a button.
    None,
    Menu,
    Hide,
    Close,
    Previous,
    Play,
    Pause,
    Stop,
    Next,
    Record,
    Speaker,
    SpeakerOff,
    Minus,
    Plus,
    List,
    Open,
    Note,
    Clock,
    Up,
    Down,
    AddRadio,
    AddGroup,
    Modify,
    Delete,
    Find,
    Channel,
    Dot
};

QPointF C(const QRectF& r)
{
    return r.center();
}

// Draws one symbol in a single colour, centred in the box and scaled by the box's shorter side, so
// a wide box does not stretch it. The painter is saved and restored around the work; callers keep
// their own pen and brush.
void DrawGlyph(QPainter& p, Glyph g, const QRectF& box, const QColor& color)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = C(box);
    const double s = std::min(box.width(), box.height());
    const double u = s / 16.0;  // glyphs are designed on a 16-unit square
    // The line grows with the glyph but never gets thinner than 1.5 pixels. In a 12-pixel box u is
    // 0.75 and 1.6 * u would be 1.2, so 1.5 is used. Round caps and joins keep short strokes from
    // looking cut off.
    QPen pen(color, std::max(1.5, 1.6 * u), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Turns design units, counted from the centre with y downwards, into picture coordinates. The
    // shapes below are written in these units; radii have no such helper and must be multiplied by
    // u by hand.
    auto P = [&](double x, double y) { return QPointF(c.x() + x * u, c.y() + y * u); };
    // A filled triangle with its upright side at x0 and its tip pointing along dir, 1 for right
    // and -1 for left; h is half its height. The play sign starts at -3.5 and has its tip at -3.5
    // + 5.5 * 1.6 = 5.3. The outline pen is put back afterwards, so shapes can be mixed freely.
    auto tri = [&](double x0, double dir, double h) {
        QPolygonF poly{P(x0, -h), P(x0 + dir * h * 1.6, 0), P(x0, h)};
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(poly);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    };
    // A filled upright bar from x to x + w, reaching h above and below the centre. Like tri, it
    // leaves the pen and brush set for outlines.
    auto bar = [&](double x, double h, double w) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(P(x, -h), P(x + w, h)), 0.6 * u, 0.6 * u);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
    };
    // There is no default branch: the enumerators all have a case, and one added without a case
    // would draw nothing.
    switch (g) {
        case Glyph::None:
            break;
        case Glyph::Menu:
            for (int i = -1; i <= 1; ++i) p.drawLine(P(-4.5, i * 3.5), P(4.5, i * 3.5));
            break;
        case Glyph::Hide:
            p.drawLine(P(-4.5, 3), P(4.5, 3));
            break;
        case Glyph::Close:
            p.drawLine(P(-4, -4), P(4, 4));
            p.drawLine(P(-4, 4), P(4, -4));
            break;
        case Glyph::Previous:
            // The mirror image of Next: bars at -6 to -4.2 and at 4.2 to 6, triangles with their
            // upright sides at 5.5 and -0.5 against -5.5 and 0.5. A change to one needs the same
            // change, with signs turned, in the other.
            bar(-6, 4.5, 1.8);
            tri(-0.5, -1, 4.5);
            tri(5.5, -1, 4.5);
            break;
        case Glyph::Next:
            tri(-5.5, 1, 4.5);
            tri(0.5, 1, 4.5);
            bar(4.2, 4.5, 1.8);
            break;
        case Glyph::Play:
            tri(-3.5, 1, 5.5);
            break;
        case Glyph::Pause:
            bar(-4, 5, 2.8);
            bar(1.2, 5, 2.8);
            break;
        case Glyph::Stop:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawRoundedRect(QRectF(P(-4.5, -4.5), P(4.5, 4.5)), 1.2 * u, 1.2 * u);
            break;
        case Glyph::Record:
        case Glyph::Dot:
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(c, 4.5 * u, 4.5 * u);
            break;
        case Glyph::Speaker:
        case Glyph::SpeakerOff: {
            QPolygonF body{P(-6, -2), P(-3, -2), P(1, -5.5), P(1, 5.5), P(-3, 2), P(-6, 2)};
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPolygon(body);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            if (g == Glyph::Speaker) {
                // Qt counts arc angles in sixteenths of a degree, with 0 at three o'clock and
                // positive angles going anticlockwise. Starting at -50 degrees and spanning 100
                // gives a wave that opens evenly to the right of the speaker.
                p.drawArc(QRectF(P(-1, -3.5), P(6, 3.5)), -50 * 16, 100 * 16);
                p.drawArc(QRectF(P(-3.5, -6.5), P(8, 6.5)), -50 * 16, 100 * 16);
            } else {
                p.drawLine(P(3.5, -2.5), P(7.5, 2.5));
                p.drawLine(P(3.5, 2.5), P(7.5, -2.5));
            }
            break;
        }
        case Glyph::Minus:
            p.drawLine(P(-4, 0), P(4, 0));
            break;
        case Glyph::Plus:
            p.drawLine(P(-4, 0), P(4, 0));
            p.drawLine(P(0, -4), P(0, 4));
            break;
        case Glyph::List:
            for (int i = -1; i <= 1; ++i) {
                p.drawLine(P(-2, i * 3.5), P(5, i * 3.5));
                // A point drawn with a round cap is a dot as wide as the pen, so the list marks
                // thicken together with the lines.
                p.drawPoint(P(-5, i * 3.5));
            }
            break;
        case Glyph::Open: {
            QPolygonF poly{P(0, -5), P(5.5, 0.5), P(-5.5, 0.5)};
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPolygon(poly);
            p.drawRoundedRect(QRectF(P(-5.5, 2.5), P(5.5, 5)), 0.6 * u, 0.6 * u);
            break;
        }
        case Glyph::Note:
            p.drawLine(P(-1, 3.5), P(-1, -5));
            p.drawLine(P(-1, -5), P(4.5, -3.5));
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(P(-3.2, 3.8), 2.6 * u, 2.1 * u);
            break;
        case Glyph::Clock:
            p.drawEllipse(c, 5.5 * u, 5.5 * u);
            p.drawLine(P(0, 0), P(0, -3.5));
            p.drawLine(P(0, 0), P(2.5, 1.5));
            break;
        case Glyph::Up: {
            QPolygonF poly{P(-4.5, 2.5), P(0, -2.5), P(4.5, 2.5)};
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPolygon(poly);
            break;
        }
        case Glyph::Down: {
            QPolygonF poly{P(-4.5, -2.5), P(0, 2.5), P(4.5, -2.5)};
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawPolygon(poly);
            break;
        }
        case Glyph::AddRadio:
            // the program's mark (a dot with two waves) and a plus
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            // The dot and its waves are moved up and left of the centre to leave the lower right
            // corner for the plus, whose strokes cross at (5, 4.5).
            p.drawEllipse(P(-6, -2.5), 1.6 * u, 1.6 * u);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawArc(QRectF(P(-9, -6.5), P(-1, 1.5)), -60 * 16, 120 * 16);
            p.drawArc(QRectF(P(-11.5, -9), P(1.5, 4)), -55 * 16, 110 * 16);
            p.drawLine(P(2.5, 4.5), P(7.5, 4.5));
            p.drawLine(P(5, 2), P(5, 7));
            break;
        case Glyph::AddGroup: {
            QPainterPath folder;
            folder.moveTo(P(-6.5, -4));
            // The outline is drawn in two open strokes. The first stops at (4, 0) on the right
            // side and the second starts at (0, 4.5) on the bottom, so the lower right corner
            // stays open for the plus.
            folder.lineTo(P(-2.5, -4));
            folder.lineTo(P(-1, -2.5));
            folder.lineTo(P(4, -2.5));
            folder.lineTo(P(4, 0));
            folder.moveTo(P(0, 4.5));
            folder.lineTo(P(-6.5, 4.5));
            folder.lineTo(P(-6.5, -4));
            p.drawPath(folder);
            p.drawLine(P(2, 3.5), P(7, 3.5));
            p.drawLine(P(4.5, 1), P(4.5, 6));
            break;
        }
        case Glyph::Modify: {
            // a pencil: body, tip and the line it draws
            QPolygonF body{P(2.5, -6), P(6, -2.5), P(-2.5, 6), P(-6, 6), P(-6, 2.5)};
            p.drawPolygon(body);
            p.drawLine(P(0.5, -4), P(4, -0.5));
            break;
        }
        case Glyph::Delete:
            p.drawLine(P(-5, -3.5), P(5, -3.5));
            p.drawLine(P(-1.5, -5.5), P(1.5, -5.5));
            p.drawRoundedRect(QRectF(P(-3.8, -2), P(3.8, 5.5)), 1 * u, 1 * u);
            break;
        case Glyph::Find:
            p.drawEllipse(P(-1.2, -1.2), 3.8 * u, 3.8 * u);
            p.drawLine(P(1.8, 1.8), P(5.5, 5.5));
            break;
        case Glyph::Channel:
            p.drawLine(P(-2, -5), P(-3, 5));
            p.drawLine(P(2.5, -5), P(1.5, 5));
            p.drawLine(P(-5, -1.8), P(5, -1.8));
            p.drawLine(P(-5.5, 1.8), P(4.5, 1.8));
            break;
    }
    p.restore();
}

// ---------------------------------------------------------------- pieces

void Body(QPainter& p, const QRect& r, const Theme& t, int radius)
{
    // Draws the window's body: a gradient from top to bottom, a dark outer rim and a light one
    // just inside it. What lies outside the rounded shape is left untouched, which on a face from
    // NewFace means transparent, and Finish relies on that.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, t.frameTop);
    g.setColorAt(1, t.frameBottom);
    p.setPen(QPen(t.edgeDark, 1));
    p.setBrush(g);
    // A one-pixel pen is centred on its path, so the path runs half a pixel inside the rectangle.
    // The rim then fills whole pixels on the straight sides instead of being smeared over two. The
    // light rim lies one pixel further in with a radius one smaller, so the two curves stay
    // parallel.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.setPen(QPen(t.edgeLight, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(r).adjusted(1.5, 1.5, -1.5, -1.5), radius - 1, radius - 1);
    p.restore();
}

void Panel(QPainter& p, const QRect& r, const Theme& t, int radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.panelEdge, 1));
    p.setBrush(t.panel);
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    p.restore();
}

// A button face: released or held down; glyph colour given.
void Button(QPainter& p, const QRect& r, const Theme& t, Glyph g, bool down, const QColor& glyph,
            bool round = false)
{
    // Used for the released and pressed faces as well as for the separate pieces in add.bmp, so a
    // button looks the same wherever its picture comes from. Only the face is drawn inside the
    // save and restore; DrawGlyph guards its own settings.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF f = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient grad(r.topLeft(), r.bottomLeft());
    grad.setColorAt(0, down ? t.buttonDown : t.buttonTop);
    grad.setColorAt(1, down ? t.buttonDown : t.button);
    p.setPen(QPen(t.buttonEdge, 1));
    p.setBrush(grad);
    // A round button takes half its shorter side as radius: 32 by 32 gives 16, a circle, while 28
    // by 26 gives 13, a circle with a slight straight stretch. The others get a fixed corner of 4
    // pixels.
    const double rad = round ? std::min(r.width(), r.height()) / 2.0 : 4;
    p.drawRoundedRect(f, rad, rad);
    if (!down) {  // a one-pixel top light
        p.setPen(QPen(QColor(255, 255, 255, 28), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(f.adjusted(1, 1, -1, -1), rad - 1, rad - 1);
    }
    p.restore();
    // A pressed glyph moves half a pixel right and one down, which makes the button seem to sink.
    // The margin of 3 pixels is taken off afterwards: a 24 by 22 button leaves 18 by 16, so its
    // glyph is drawn at exactly one pixel for a design unit.
    const QRectF box = QRectF(r).translated(down ? 0.5 : 0, down ? 1 : 0);
    DrawGlyph(p, g, box.adjusted(3, 3, -3, -3), glyph);
}

// Draws a bar with fully rounded ends, upright or lying, since the radius is half the shorter
// side. The 236 by 4 progress bar gets a radius of 2. PlayListPieces counts on this shape when it
// picks a row from the straight part of the scroll track.
void Track(QPainter& p, const QRect& r, const QColor& c)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const double rad = std::min(r.width(), r.height()) / 2.0;
    p.drawRoundedRect(QRectF(r), rad, rad);
    p.restore();
}

// Draws a slider knob as an ellipse that fills its rectangle, so only a square size gives a
// circle. Holding it changes the fill to the accent colour and leaves the edge as it is.
void Thumb(QPainter& p, const QRect& r, const Theme& t, bool down)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.thumbEdge, 1));
    p.setBrush(down ? t.accent : t.thumb);
    p.drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();
}

// Faces are drawn on a transparent picture; what the rounded body does not cover becomes the
// mask colour, which the region cuts away. Half-covered rim pixels are kept over the rim's dark
// colour or cut, never blended with the mask colour: no pink fringe.
QImage NewFace(QSize size)
{
    QImage img(size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels. Without this fill, Finish would read chance alpha values
    // outside the body.
    img.fill(Qt::transparent);
    return img;
}

QImage Finish(const QImage& face, const Theme& t)
{
    QImage out(face.size(), QImage::Format_RGB32);
    for (int y = 0; y < face.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(face.constScanLine(y));
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < face.width(); ++x) {
            const int a = qAlpha(in[x]);
            // Half coverage is the limit, since the finished face has no alpha: 127 is cut and 128
            // is kept.
            if (a < 128) {
                line[x] = t.mask.rgb();
            } else {
                const QColor e = t.edgeDark;
                // The usual blend in whole numbers, over the dark rim colour. A channel of 100 at
                // alpha 200 over 20 becomes (100 * 200 + 20 * 55) / 255 = 82. At alpha 255 the
                // colour comes through unchanged, so the inside of the face is not darkened.
                auto mix = [a](int c, int bg) { return (c * a + bg * (255 - a)) / 255; };
                line[x] = qRgb(mix(qRed(in[x]), e.red()), mix(qGreen(in[x]), e.green()),
                               mix(qBlue(in[x]), e.blue()));
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------- digits

// Seven segments on whole pixels (no blending: crisp at any size), t pixels thick, with the unlit
// segments faintly shown as on a real read-out. Cell 10 is the colon, cell 11 the blank, which
// shows nothing, so trailing blanks do not look like digits.
QImage DigitStrip(int w, int h, const Theme& t, int thick)
{
    // Twelve cells side by side: the ten digits, then the colon and the blank. Cell n starts at
    // column n * w, so the cell size in the layout is also the step between figures. The blank
    // needs no drawing of its own, because the fill below already gives it the panel colour.
    QImage img(w * 12, h, QImage::Format_RGB32);
    img.fill(t.panel);
    QPainter p(&img);
    // One entry for each digit. Bit n lights bars[n], so the order of the bits and the order of
    // the rectangles below must be changed together.
    static const int segs[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
    const int left = 1, right = w - 1;  // columns [left, right): one free column between cells
    const int top = 1, bottom = h - 1;
    // In the 13 by 24 cell with bars 2 thick this is row 11, which leaves 8 rows for the side bars
    // above and 8 below. An odd difference between height and thickness would make the lower side
    // bars one row longer.
    const int gy = (h - thick) / 2;  // the middle bar's first row
    // The bars share no pixel: the level ones stop short of the side columns, and the upright ones
    // skip the level rows. An unlit bar can therefore never paint over a lit one, whatever the
    // order. In the 13 by 24 cell, the top bar is 7 by 2 at (3, 1) and the upper right one 2 by 8
    // at (10, 3).
    const QRect bars[7] = {
        QRect(left + thick, top, right - left - 2 * thick, thick),             // a
        QRect(right - thick, top + thick, thick, gy - top - thick),            // b
        QRect(right - thick, gy + thick, thick, bottom - thick - gy - thick),  // c
        QRect(left + thick, bottom - thick, right - left - 2 * thick, thick),  // d
        QRect(left, gy + thick, thick, bottom - thick - gy - thick),           // e
        QRect(left, top + thick, thick, gy - top - thick),                     // f
        QRect(left + thick, gy, right - left - 2 * thick, thick),              // g
    };
    for (int cell = 0; cell < 10; ++cell)
        for (int seg = 0; seg < 7; ++seg)
            p.fillRect(bars[seg].translated(cell * w, 0),
                       (segs[cell] >> seg) & 1 ? t.digitOn : t.digitOff);
    // The colon: two dots centred between the bars.
    const int cx = 10 * w + (w - thick) / 2;
    // Each dot is centred in the gap between two level bars. In the 13 by 24 cell the upper one
    // starts at row (1 + 2 + 11) / 2 - 1 = 6 and the lower one at (11 + 2 + 23 - 2) / 2 - 1 = 16,
    // both 2 by 2 pixels.
    p.fillRect(QRect(cx, (top + thick + gy) / 2 - thick / 2, thick, thick), t.digitOn);
    p.fillRect(QRect(cx, (gy + thick + bottom - thick) / 2 - thick / 2, thick, thick), t.digitOn);
    p.end();
    return img;
}

// ---------------------------------------------------------------- icons

QImage IconImage(int size, const std::function<void(QPainter&, QRectF)>& draw)
{
    // Runs a drawing routine on a transparent square. The alpha is kept here, unlike on the window
    // faces, because the icon format can store it.
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, QRectF(0, 0, size, size));
    p.end();
    return img;
}

// Draws the same shape twice, at 16 and at 32 pixels, rather than shrinking one picture, so thin
// lines stay clear at the small size. The routine must take its measures from the rectangle it is
// given.
bool WriteIcon(const std::string& name, const std::function<void(QPainter&, QRectF)>& draw)
{
    return WriteIco(name, {IconImage(16, draw), IconImage(32, draw)});
}

// A tree icon: a rounded tile of the accent colour with a glyph on it.
std::function<void(QPainter&, QRectF)> TileIcon(const QColor& tile, const QColor& ink, Glyph g)
{
    // The closure outlives this call, so it copies the colours and the glyph. The glyph is inset
    // by an eighth of the side: in a 16-pixel icon that leaves a 12-pixel box, and in a 32-pixel
    // one 24, so both sizes keep the same proportions.
    return [=](QPainter& p, QRectF r) {
        const double s = r.width();
        p.setPen(Qt::NoPen);
        p.setBrush(tile);
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), s / 5, s / 5);
        DrawGlyph(p, g, r.adjusted(s / 8, s / 8, -s / 8, -s / 8), ink);
    };
}

std::function<void(QPainter&, QRectF)> Shape(const QColor& ink,
                                             std::function<void(QPainter&, QRectF)> body)
{
    // Wraps an outline drawing with a pen that suits the icon size: a twelfth of the width, which
    // is about 1.33 pixels at 16 and 2.67 at 32, and never less than 1.2. The body may change the
    // pen, as the painter serves just this one picture.
    return [=](QPainter& p, QRectF r) {
        p.setPen(
            QPen(ink, std::max(1.2, r.width() / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        body(p, r);
    };
}

// Writes the tree icons by name and number and then the eight state icons. The results are
// gathered with &=, which does not stop at a failure: the remaining icons are still written, and
// the final answer is false if one of them failed.
bool WriteIcons(const std::string& dir, const Theme& t)
{
    const QColor ink = t.accent;
    const QColor dim = t.textDim;
    bool ok = true;
    // Tree icons.
    ok &= WriteIcon(dir + "radio.ico", Shape(ink, [](QPainter& p, QRectF r) {
                        // The measures are fractions of the icon's side, here and in the shapes
                        // that follow, so one description serves both sizes.
                        const double s = r.width();
                        p.drawRoundedRect(QRectF(s * .12, s * .38, s * .76, s * .5), s * .08,
                                          s * .08);
                        p.drawLine(QPointF(s * .25, s * .36), QPointF(s * .7, s * .1));
                        p.drawEllipse(QPointF(s * .35, s * .63), s * .12, s * .12);
                        p.drawLine(QPointF(s * .58, s * .56), QPointF(s * .76, s * .56));
                        p.drawLine(QPointF(s * .58, s * .72), QPointF(s * .76, s * .72));
                    }));
    ok &= WriteIcon(dir + "group.ico", Shape(dim, [](QPainter& p, QRectF r) {
                        const double s = r.width();
                        QPainterPath f;
                        f.moveTo(s * .08, s * .24);
                        f.lineTo(s * .4, s * .24);
                        f.lineTo(s * .5, s * .34);
                        f.lineTo(s * .92, s * .34);
                        f.lineTo(s * .92, s * .82);
                        f.lineTo(s * .08, s * .82);
                        f.closeSubpath();
                        p.drawPath(f);
                    }));
    ok &= WriteIcon(dir + "pick.ico", [ink](QPainter& p, QRectF r) {
        const double s = r.width();
        QPolygonF star;
        // Ten corners, 36 degrees apart and starting at the top, switch between an outer radius of
        // .46 and an inner one of .22, which makes a star with five points. Its centre is set a
        // little low, at .53, because the lower points reach less far from the centre than the top
        // one does.
        for (int i = 0; i < 10; ++i) {
            const double a = -M_PI / 2 + i * M_PI / 5, rad = (i % 2 ? .22 : .46) * s;
            star << QPointF(s / 2 + rad * std::cos(a), s * .53 + rad * std::sin(a));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawPolygon(star);
    });
    ok &= WriteIcon(dir + "recently.ico", [dim](QPainter& p, QRectF r) {
        // The box is made one pixel larger on all sides, so the clock fills more of the icon: at
        // 16 pixels the glyph is scaled for 18 and its ring has a radius of about 6.2.
        DrawGlyph(p, Glyph::Clock, r.adjusted(-1, -1, 1, 1), dim);
    });
    ok &=
        WriteIcon(dir + "tv.ico", Shape(ink, [](QPainter& p, QRectF r) {
                      const double s = r.width();
                      p.drawRoundedRect(QRectF(s * .1, s * .22, s * .8, s * .56), s * .08, s * .08);
                      p.drawLine(QPointF(s * .35, s * .9), QPointF(s * .65, s * .9));
                  }));
    ok &= WriteIcon(dir + "mylibrary.ico", Shape(ink, [](QPainter& p, QRectF r) {
                        const double s = r.width();
                        for (int i = 0; i < 3; ++i)
                            p.drawRect(QRectF(s * (.14 + i * .24), s * .16, s * .16, s * .7));
                    }));
    ok &= WriteIcon(dir + "genre.ico", [ink](QPainter& p, QRectF r) {
        DrawGlyph(p, Glyph::Note, r.adjusted(-1, -1, 1, 1), ink);
    });
    ok &= WriteIcon(dir + "country.ico", Shape(ink, [](QPainter& p, QRectF r) {
                        const double s = r.width();
                        // A globe: the circle is the outline, the narrow ellipse of the same
                        // height a pair of meridians, and the line the equator.
                        p.drawEllipse(QPointF(s / 2, s / 2), s * .4, s * .4);
                        p.drawEllipse(QPointF(s / 2, s / 2), s * .16, s * .4);
                        p.drawLine(QPointF(s * .1, s / 2), QPointF(s * .9, s / 2));
                    }));
    ok &= WriteIcon(dir + "composite.ico", Shape(dim, [](QPainter& p, QRectF r) {
                        const double s = r.width();
                        for (int i = 0; i < 2; ++i)
                            for (int j = 0; j < 2; ++j)
                                p.drawRoundedRect(QRectF(s * (.12 + i * .42), s * (.12 + j * .42),
                                                         s * .32, s * .32),
                                                  s * .06, s * .06);
                    }));
    ok &= WriteIcon(dir + "netradio.ico", Shape(ink, [](QPainter& p, QRectF r) {
                        const double s = r.width();
                        p.drawLine(QPointF(s / 2, s * .45), QPointF(s / 2, s * .92));
                        p.drawLine(QPointF(s * .3, s * .92), QPointF(s * .7, s * .92));
                        p.drawEllipse(QPointF(s / 2, s * .35), s * .07, s * .07);
                        p.drawArc(QRectF(s * .26, s * .11, s * .48, s * .48), 30 * 16, 120 * 16);
                        p.drawArc(QRectF(s * .08, s * -.07, s * .84, s * .84), 40 * 16, 100 * 16);
                    }));
    // The numbered tree icons after the named ten: 10 a bookmark (the next user group's), 11 the
    // manual station-data update (an arrow into a tray).
    ok &= WriteIcon(dir + "10.ico", Shape(ink, [](QPainter& p, QRectF r) {
                        const double s = r.width();
                        p.drawPolygon(QPolygonF{{s * .26, s * .1},
                                                {s * .74, s * .1},
                                                {s * .74, s * .9},
                                                {s * .5, s * .68},
                                                {s * .26, s * .9}});
                    }));
    ok &= WriteIcon(
        dir + "11.ico", Shape(ink, [](QPainter& p, QRectF r) {
            const double s = r.width();
            p.drawLine(QPointF(s / 2, s * .08), QPointF(s / 2, s * .6));
            p.drawPolyline(QPolygonF{{s * .28, s * .4}, {s / 2, s * .62}, {s * .72, s * .4}});
            p.drawPolyline(
                QPolygonF{{s * .1, s * .6}, {s * .1, s * .9}, {s * .9, s * .9}, {s * .9, s * .6}});
        }));
    // State icons 1..8 for the notification area: the program's tile with the state on it.
    const Glyph states[8] = {Glyph::Clock,   Glyph::Play,       Glyph::Pause,  Glyph::Stop,
                             Glyph::Speaker, Glyph::SpeakerOff, Glyph::Record, Glyph::Dot};
    for (int i = 0; i < 8; ++i) {
        // The file number is the index plus one, so index 6 is 7.ico, the recording state, in the
        // record colour, and index 7 is 8.ico with a dimmed dot. The order of the states array
        // thus fixes the file names. The tile colour is the same dark one in both skins.
        const QColor tileInk = i == 6 ? t.record : i == 7 ? t.textDim : t.accent;
        ok &= WriteIcon(dir + std::to_string(i + 1) + ".ico",
                        TileIcon(QColor(0x1C, 0x21, 0x29), tileInk, states[i]));
    }
    return ok;
}

// ---------------------------------------------------------------- skin description

struct Ini {
    // Collects the whole description in memory. Keys belong to the section opened last, so the
    // order of calls is the order in the file, and nothing reaches the disk until WriteSkin hands
    // the text to WriteFile.
    std::string text;
    void Section(const std::string& name)
    {
        // A blank line goes before a section unless it is the first thing in the file.
        text += (text.empty() ? "" : "\r\n") + ("[" + name + "]\r\n");
    }
    void Key(const std::string& k, const std::string& v) { text += k + "=" + v + "\r\n"; }
    void Rect(const std::string& k, const QRect& r)
    {
        // The file holds left, top, right and bottom, with the last two just past the rectangle.
        // QRect's own right and bottom are the last pixels inside, hence the added 1: QRect(12,
        // 106, 28, 26) is written as 12,106,40,132. An empty QRect comes out as 0,0,0,0.
        Key(k, std::to_string(r.left()) + "," + std::to_string(r.top()) + "," +
                   std::to_string(r.right() + 1) + "," + std::to_string(r.bottom() + 1));
    }
    void Color(const std::string& k, const QColor& c)
    {
        Key(k, std::to_string(c.red()) + "," + std::to_string(c.green()) + "," +
                   std::to_string(c.blue()));
    }
};

struct MainButton {
    // The key in skin.ini and also the name by which DrawAdd finds the button. It is a bare
    // pointer, so it must point at text that lives as long as the layout; the layouts use string
    // literals.
    const char* key;
    QRect rect;
    Glyph glyph;
    bool round = false;
};

struct MainLayout {
    // Positions for both the drawing and the description, in pixels from the face's top left
    // corner. DrawMain paints from these rectangles and WriteSkin writes them, so moving a part
    // here moves it in both places.
    QSize size;
    QRect titleMark, display, channelsPanel;
    std::vector<MainButton> buttons;  // includes bNum1..10 (no glyph: the labels draw numbers)
    QRect nameLabel, stateLabel, speedLabel, elapsed, clock, clockMark;
    QRect playState, soundState, recordState;
    // A bar with no width or height is left out of the faces and described as 0,0,0,0. Both
    // layouts leave the balance bar out this way.
    QRect volumeBar, balanceBar, progressBar;
    // A thumb left unset has an empty size, and DrawAdd then makes no pieces for it.
    QSize volumeThumb, balanceThumb, progressThumb;
    int volumeOrientation = 0;
    QSize bigDigit, smallDigit;
    int bigThick = 2, smallThick = 2;
    int panelRadius = 6;
};

struct PlayListLayout {
    // The smallest size of the play-list window as well as the size of its picture: WriteSkin
    // writes it as the minimum width and height.
    QSize size;
    int top, bottom, left, right;  // band widths
    int bottomLeftWidth, bottomRightWidth;
    // The key, with the place and the glyph. The places must lie wholly inside one piece of the
    // face, since a button that crossed a tile would be repeated or torn when the window grows.
    std::vector<std::pair<const char*, std::pair<QRect, Glyph>>> buttons;
    QRect scrollTrack;
    QSize scrollThumb;
};

// Places a piece in add.bmp, left to right in rows.
struct Packer {
    // The next free spot, starting 2 pixels in from the edges. Those 2 pixels are also kept
    // between pieces.
    int x = 2, y = 2, rowHeight = 0, width = 240;
    QRect Place(QSize s)
    {
        // Starts a new row when the piece and its margin no longer fit. In the default skin the
        // first eight pieces end with x at 222, so the ninth, 24 wide, would need 248 of the 240
        // columns; it goes to x 2, and y becomes 2 + 32 + 2 = 36. A piece wider than 236 would not
        // fit in a row at all.
        if (x + s.width() + 2 > width) {
            x = 2;
            y += rowHeight + 2;
            rowHeight = 0;
        }
        const QRect r(QPoint(x, y), s);
        x += s.width() + 2;
        // The tallest piece of the row decides how far down the next row starts, so rows of mixed
        // heights do not overlap.
        rowHeight = std::max(rowHeight, s.height());
        return r;
    }
};

// ---------------------------------------------------------------- the two layouts

MainLayout DefaultMain()
{
    // The wide skin: the read-out on the left, the channel keys on the right, and the transport
    // buttons below both.
    MainLayout l;
    l.size = QSize(400, 140);
    l.titleMark = QRect(12, 6, 12, 12);
    l.display = QRect(10, 24, 252, 74);
    l.channelsPanel = QRect(268, 24, 124, 74);
    for (int i = 0; i < 10; ++i) {
        static const char* names[10] = {"bNum1", "bNum2", "bNum3", "bNum4", "bNum5",
                                        "bNum6", "bNum7", "bNum8", "bNum9", "bNum10"};
        // Two rows of five keys, 24 pixels apart across and 22 down. Index 7, bNum8, is in column
        // 2 of row 1 and lands at (271 + 48, 27 + 22) = (319, 49).
        l.buttons.push_back(
            {names[i], QRect(271 + (i % 5) * 24, 27 + (i / 5) * 22, 22, 20), Glyph::None});
    }
    l.buttons.push_back({"bPageUp", QRect(271, 72, 22, 22), Glyph::Up});
    l.buttons.push_back({"bPageDown", QRect(295, 72, 22, 22), Glyph::Down});
    l.buttons.push_back({"bVoiceClock", QRect(319, 72, 22, 22), Glyph::Clock});
    l.buttons.push_back({"bMP3", QRect(343, 72, 22, 22), Glyph::Note});
    l.buttons.push_back({"bOpenFile", QRect(367, 72, 22, 22), Glyph::Open});
    l.buttons.push_back({"bMainMenu", QRect(330, 4, 18, 16), Glyph::Menu});
    l.buttons.push_back({"bHide", QRect(352, 4, 18, 16), Glyph::Hide});
    l.buttons.push_back({"bClose", QRect(374, 4, 18, 16), Glyph::Close});
    // The parts of this row share the centre line y = 119, although their heights differ: the
    // 26-pixel buttons start at 106, the 32-pixel play button at 103, the 22-pixel ones at 108 and
    // the 16-pixel ones at 111. A part that is resized needs a new top to stay in line.
    l.buttons.push_back({"bPrevious", QRect(12, 106, 28, 26), Glyph::Previous, true});
    l.buttons.push_back({"bPlay", QRect(44, 103, 32, 32), Glyph::Play, true});
    l.buttons.push_back({"bPause", QRect(80, 106, 28, 26), Glyph::Pause, true});
    l.buttons.push_back({"bStop", QRect(112, 106, 28, 26), Glyph::Stop, true});
    l.buttons.push_back({"bNext", QRect(144, 106, 28, 26), Glyph::Next, true});
    l.buttons.push_back({"bRecord", QRect(184, 108, 24, 22), Glyph::Record});
    l.buttons.push_back({"bMute", QRect(212, 108, 24, 22), Glyph::Speaker});
    l.buttons.push_back({"bDecVolume", QRect(244, 111, 16, 16), Glyph::Minus});
    l.buttons.push_back({"bAddVolume", QRect(344, 111, 16, 16), Glyph::Plus});
    l.buttons.push_back({"bPlayListFormShow", QRect(368, 108, 24, 22), Glyph::List});
    l.nameLabel = QRect(32, 27, 222, 18);
    l.stateLabel = QRect(18, 46, 120, 14);
    l.speedLabel = QRect(150, 46, 66, 14);
    l.soundState = QRect(222, 47, 12, 12);
    l.recordState = QRect(240, 47, 12, 12);
    l.playState = QRect(16, 30, 12, 12);
    l.bigDigit = QSize(13, 24);
    // The width is eight cells of the big digit, so it must change when the digit size does. Both
    // this field and the small clock end at row 86, which puts the two sets of figures on one base
    // line.
    l.elapsed = QRect(18, 62, 8 * 13, 24);
    l.smallDigit = QSize(10, 16);
    l.clockMark = QRect(158, 72, 12, 12);
    // "hh:nn" and three blank cells
    l.clock = QRect(174, 70, 8 * 10, 16);
    // Lies inside the read-out, which is why DrawMain gives it the panel's track colour rather
    // than the body's groove colour.
    l.progressBar = QRect(18, 90, 236, 4);
    l.progressThumb = QSize(10, 10);
    // Fills the space between the minus button, ending at 260, and the plus button, starting at
    // 344, with 4 pixels free at each end. Its middle is on the row's centre line.
    l.volumeBar = QRect(264, 117, 76, 4);
    l.volumeThumb = QSize(12, 12);
    l.balanceBar = QRect(0, 0, 0, 0);
    return l;
}

MainLayout DaylightMain()
{
    // The more compact skin. It has no bMP3, bOpenFile or volume step buttons; DrawAdd copes with
    // a missing toggle by leaving its pieces out.
    MainLayout l;
    l.size = QSize(300, 192);
    l.titleMark = QRect(16, 9, 12, 12);
    l.display = QRect(14, 30, 250, 74);
    l.channelsPanel = QRect(14, 110, 272, 26);
    for (int i = 0; i < 10; ++i) {
        static const char* names[10] = {"bNum1", "bNum2", "bNum3", "bNum4", "bNum5",
                                        "bNum6", "bNum7", "bNum8", "bNum9", "bNum10"};
        // A single row, 22 pixels apart, between the two page keys: the first key starts at 40,
        // just after bPageUp ends at 38, and the last ends at 258, just before bPageDown at 262.
        l.buttons.push_back({names[i], QRect(40 + i * 22, 112, 20, 22), Glyph::None});
    }
    l.buttons.push_back({"bPageUp", QRect(16, 112, 22, 22), Glyph::Up});
    l.buttons.push_back({"bPageDown", QRect(262, 112, 22, 22), Glyph::Down});
    l.buttons.push_back({"bVoiceClock", QRect(204, 7, 18, 16), Glyph::Clock});
    l.buttons.push_back({"bMainMenu", QRect(226, 7, 18, 16), Glyph::Menu});
    l.buttons.push_back({"bHide", QRect(246, 7, 18, 16), Glyph::Hide});
    l.buttons.push_back({"bClose", QRect(266, 7, 18, 16), Glyph::Close});
    // This row is centred on y = 167: buttons of 30 pixels start at 152, the 38-pixel play button
    // at 148 and those of 26 pixels at 154.
    l.buttons.push_back({"bPrevious", QRect(16, 152, 30, 30), Glyph::Previous, true});
    l.buttons.push_back({"bPlay", QRect(50, 148, 38, 38), Glyph::Play, true});
    l.buttons.push_back({"bPause", QRect(92, 152, 30, 30), Glyph::Pause, true});
    l.buttons.push_back({"bStop", QRect(126, 152, 30, 30), Glyph::Stop, true});
    l.buttons.push_back({"bNext", QRect(160, 152, 30, 30), Glyph::Next, true});
    l.buttons.push_back({"bRecord", QRect(198, 154, 26, 26), Glyph::Record, true});
    l.buttons.push_back({"bMute", QRect(228, 154, 26, 26), Glyph::Speaker, true});
    l.buttons.push_back({"bPlayListFormShow", QRect(258, 154, 26, 26), Glyph::List, true});
    l.nameLabel = QRect(34, 34, 222, 18);
    l.stateLabel = QRect(22, 52, 136, 14);
    l.speedLabel = QRect(160, 52, 54, 14);
    l.soundState = QRect(222, 53, 12, 12);
    l.recordState = QRect(240, 53, 12, 12);
    l.playState = QRect(20, 37, 12, 12);
    l.bigDigit = QSize(13, 24);
    l.elapsed = QRect(22, 67, 8 * 13, 24);
    l.smallDigit = QSize(10, 16);
    l.clockMark = QRect(160, 76, 12, 12);
    l.clock = QRect(176, 74, 8 * 10, 16);
    l.progressBar = QRect(22, 96, 234, 3);
    l.progressThumb = QSize(9, 9);
    // The volume stands upright beside the read-out, rising from the bottom.
    l.volumeBar = QRect(274, 36, 4, 62);
    l.volumeThumb = QSize(12, 12);
    l.volumeOrientation = 3;
    l.balanceBar = QRect(0, 0, 0, 0);
    l.panelRadius = 10;
    return l;
}

PlayListLayout DefaultPlayList()
{
    PlayListLayout l;
    l.size = QSize(400, 260);
    l.top = 24;
    l.bottom = 30;
    l.left = 8;
    l.right = 24;
    l.bottomLeftWidth = 200;
    l.bottomRightWidth = 60;
    // Counted from the bottom edge, so the row follows the face's height. Here it is 260 - 26 =
    // 234, which puts the 22-pixel buttons in the middle of the 30-pixel bottom band. The six of
    // them end at 174, well inside the bottom left piece, which is 200 wide.
    const int by = l.size.height() - 26;
    const Glyph g[6] = {Glyph::AddRadio, Glyph::AddGroup, Glyph::Modify,
                        Glyph::Delete,   Glyph::Find,     Glyph::Channel};
    const char* names[6] = {"bAddRadio", "bAddGroup", "bModify", "bDel", "bFind", "bSetChannel"};
    for (int i = 0; i < 6; ++i)
        l.buttons.push_back({names[i], {QRect(10 + i * 28, by, 24, 22), g[i]}});
    l.buttons.push_back({"bPlayListFormClose", {QRect(374, 4, 18, 16), Glyph::Close}});
    l.buttons.push_back({"bScrollUp", {QRect(378, 26, 18, 16), Glyph::Up}});
    l.buttons.push_back({"bScrollDown", {QRect(378, 212, 18, 16), Glyph::Down}});
    // Runs between the two arrow buttons with 2 pixels free at each end: the upper one ends at 42
    // and the lower one starts at 212, while the track covers 44 to 210.
    l.scrollTrack = QRect(382, 44, 10, 166);
    l.scrollThumb = QSize(10, 28);
    return l;
}

PlayListLayout DaylightPlayList()
{
    PlayListLayout l;
    l.size = QSize(260, 192);
    l.top = 30;
    l.bottom = 32;
    l.left = 10;
    l.right = 26;
    l.bottomLeftWidth = 190;
    l.bottomRightWidth = 40;
    // With a height of 192 this is 164, 4 pixels below the top of the bottom band. The last button
    // ends at 176, inside the bottom left piece of 190.
    const int by = l.size.height() - 28;
    const Glyph g[6] = {Glyph::AddRadio, Glyph::AddGroup, Glyph::Modify,
                        Glyph::Delete,   Glyph::Find,     Glyph::Channel};
    const char* names[6] = {"bAddRadio", "bAddGroup", "bModify", "bDel", "bFind", "bSetChannel"};
    for (int i = 0; i < 6; ++i)
        l.buttons.push_back({names[i], {QRect(12 + i * 28, by, 24, 22), g[i]}});
    l.buttons.push_back({"bPlayListFormClose", {QRect(228, 7, 18, 16), Glyph::Close}});
    l.buttons.push_back({"bScrollUp", {QRect(236, 32, 18, 16), Glyph::Up}});
    l.buttons.push_back({"bScrollDown", {QRect(236, 142, 18, 16), Glyph::Down}});
    l.scrollTrack = QRect(240, 50, 10, 90);
    l.scrollThumb = QSize(10, 24);
    return l;
}

// The pieces of the play-list face. The tiles are one pixel thick, so tiling never reaches past
// its place; the pieces beside them take the rest of the band.
struct Pieces {
    // The top band from left to right, then the bottom band, then the two sides from top to
    // bottom. Within a band the pieces touch and do not overlap.
    QRect topLeft, topLeftTile, title, topRightTile, topRight;
    QRect bottomLeft, bottomTile, bottomRight;
    QRect leftTop, leftTile, leftBottom, rightTop, rightTile, rightBottom;
};

// Cuts the play-list face into fixed pieces and tiles, from the same layout it is drawn from. At a
// width of 400, the top band is split at 24, 25, 345 and 346, so the title piece takes 320 columns
// and the top right piece the last 54.
Pieces PlayListPieces(const PlayListLayout& l)
{
    const int W = l.size.width(), H = l.size.height();
    // Takes the edges with right and bottom exclusive, so neighbouring pieces can share a number,
    // and turns them into the width and height that QRect wants.
    auto R = [](int x0, int y0, int x1, int y1) { return QRect(x0, y0, x1 - x0, y1 - y0); };
    const int corner = 24, right = 54;  // the top-right piece holds the close button
    Pieces p;
    p.topLeft = R(0, 0, corner, l.top);
    p.topLeftTile = R(corner, 0, corner + 1, l.top);
    p.title = R(corner + 1, 0, W - right - 1, l.top);
    p.topRightTile = R(W - right - 1, 0, W - right, l.top);
    p.topRight = R(W - right, 0, W, l.top);
    p.bottomLeft = R(0, H - l.bottom, l.bottomLeftWidth, H);
    p.bottomTile = R(l.bottomLeftWidth, H - l.bottom, l.bottomLeftWidth + 1, H);
    p.bottomRight = R(l.bottomLeftWidth + 1, H - l.bottom, W, H);
    // The left side has nothing on it but the frame, so a fixed 16 rows above the tile is enough,
    // and the last piece takes the remaining rows down to the bottom band.
    p.leftTop = R(0, l.top, l.left, l.top + 16);
    p.leftTile = R(0, l.top + 16, l.left, l.top + 17);
    p.leftBottom = R(0, l.top + 17, l.left, H - l.bottom);
    // The track's straight middle is the tile; its round ends sit in the pieces around it.
    const int mid = l.scrollTrack.top() + l.scrollTrack.width();
    // In the default skin mid is 44 + 10 = 54. The track's round end is only 5 rows high, so row
    // 54 is a straight part and can be repeated without a visible seam. The upper piece, rows 24
    // to 53, also holds the upper arrow button.
    p.rightTop = R(W - l.right, l.top, W, mid);
    p.rightTile = R(W - l.right, mid, W, mid + 1);
    p.rightBottom = R(W - l.right, mid + 1, W, H - l.bottom);
    return p;
}

// ---------------------------------------------------------------- drawing a skin

void Mark(QPainter& p, const QRect& r, const Theme& t)
{
    // The program's mark: a dot with two waves.
    p.save();
    // Only the centre of the rectangle is used. The dot and waves have fixed pixel sizes made for
    // the 12 by 12 places in the layouts, and a larger rectangle would not enlarge them.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(t.accent, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QPointF c = QRectF(r).center();
    p.setBrush(t.accent);
    p.drawEllipse(QPointF(c.x() - 3, c.y()), 1.8, 1.8);
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() - 7, c.y() - 4, 8, 8), -60 * 16, 120 * 16);
    p.drawArc(QRectF(c.x() - 9, c.y() - 7, 14, 14), -55 * 16, 110 * 16);
    p.restore();
}

// Draws the main face; down: the pressed look of every button, the "on" state pictures and the
// filled bars.
QImage DrawMain(const MainLayout& l, const Theme& t, bool down)
{
    // Draws back to front: the body, the mark and the panels first, since they would cover the
    // buttons, state pictures and bars if drawn later. Both faces come from one layout, so a
    // rectangle in skin.ini fits the released and the pressed picture alike.
    QImage img = NewFace(l.size);
    QPainter p(&img);
    Body(p, QRect(QPoint(0, 0), l.size), t, t.radius);
    Mark(p, l.titleMark, t);
    Panel(p, l.display, t, l.panelRadius);
    // A layout without a channel panel leaves this rectangle unset, which is not valid, and no
    // panel is drawn.
    if (l.channelsPanel.isValid()) Panel(p, l.channelsPanel, t, l.panelRadius);
    for (const auto& b : l.buttons) {
        const bool channel = b.glyph == Glyph::None;
        if (channel) {
            // Channel keys: flat pads on the panel; the number is the label's text.
            p.save();
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(down ? t.accent : t.buttonEdge, 1));
            p.setBrush(down ? t.accentDim : t.button);
            p.drawRoundedRect(QRectF(b.rect).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
            p.restore();
            continue;
        }
        Button(p, b.rect, t, b.glyph, down, down ? t.glyphDown : t.glyph, b.round);
    }
    // The state pictures: stopped / sound on / not recording; the pressed face has the others.
    DrawGlyph(p, down ? Glyph::Play : Glyph::Stop, l.playState, down ? t.play : t.textDim);
    DrawGlyph(p, down ? Glyph::SpeakerOff : Glyph::Speaker, l.soundState,
              down ? t.record : t.textDim);
    // The dot is drawn in a box 2 pixels smaller on all sides. The 12-pixel place leaves 8, so the
    // dot has a radius of 2.25 and looks lighter than the pictures beside it.
    DrawGlyph(p, Glyph::Dot, l.recordState.adjusted(2, 2, -2, -2), down ? t.record : t.accentDim);
    DrawGlyph(p, Glyph::Clock, l.clockMark, t.textDim);
    // The pressed face shows a bar full from end to end. On the released one the groove depends on
    // what lies under it: the progress bar is inside the read-out and takes the track colour,
    // while the volume bar lies on the body and takes the groove colour.
    for (const QRect& bar : {l.progressBar, l.volumeBar, l.balanceBar})
        if (bar.width() > 0 && bar.height() > 0)
            Track(p, bar, down ? t.trackFill : l.display.contains(bar) ? t.track : t.groove);
    p.end();
    return Finish(img, t);
}

QImage DrawPlayList(const PlayListLayout& l, const Theme& t)
{
    // Paints the face at its smallest size, with the buttons released; their pressed look is
    // supplied by DrawAdd. The list area is painted after the body and the buttons after that, so
    // nothing needed is covered.
    QImage img = NewFace(l.size);
    QPainter p(&img);
    Body(p, QRect(QPoint(0, 0), l.size), t, t.radius);
    // The list area is covered by the tree; its frame is the panel edge.
    const QRect list(l.left, l.top, l.size.width() - l.left - l.right,
                     l.size.height() - l.top - l.bottom);
    // The area is filled one pixel larger in the edge colour and then again at its own size, which
    // leaves a frame of one pixel. The frame lies in the side and top bands, outside the rectangle
    // that WritePieces gives for the list.
    p.fillRect(list.adjusted(-1, -1, 1, 1), t.panelEdge);
    p.fillRect(list, t.treeBack);
    // The mark in the middle of the title piece, which stays centred as the window widens.
    const QPoint mark = PlayListPieces(l).title.center();
    Mark(p, QRect(mark.x() - 5, mark.y() - 6, 12, 12), t);
    for (const auto& [key, b] : l.buttons) Button(p, b.first, t, b.second, false, t.glyph);
    Track(p, l.scrollTrack, t.groove);
    p.end();
    return Finish(img, t);
}

struct AddFace {
    // The packed picture and the place of each piece in it. The two are made together in DrawAdd
    // and are of use only together.
    QImage image;
    std::vector<std::pair<std::string, QRect>> rects;  // [AddFace] keys
};

// A piece drawn on a transparent picture, put over what lies behind it in the window: rims are
// blended with that, never with the transparent colour.
QImage OverBackdrop(QSize size, const std::function<void(QPainter&, QRect)>& draw,
                    const QImage& backdrop, const Theme& t)
{
    // The piece is drawn apart first, because its own alpha is needed to tell the rim from the
    // inside and from what it does not cover at all.
    QImage piece(size, QImage::Format_ARGB32);
    piece.fill(Qt::transparent);
    {
        // The inner block destroys the painter before the pixels are read, so the drawing is
        // finished by then.
        QPainter p(&piece);
        draw(p, QRect(QPoint(0, 0), size));
    }
    QImage out(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb c = piece.pixel(x, y);
            const int a = qAlpha(c);
            if (a < 128) {
                out.setPixel(x, y, t.mask.rgb());
                continue;
            }
            // The backdrop must be at least as large as the piece. Pieces that move along a bar
            // have none, since what lies behind them changes, and take the lower frame colour as a
            // fair match.
            const QRgb b = backdrop.isNull() ? t.frameBottom.rgb() : backdrop.pixel(x, y);
            auto mix = [a](int f, int g) { return (f * a + g * (255 - a)) / 255; };
            out.setPixel(
                x, y,
                qRgb(mix(qRed(c), qRed(b)), mix(qGreen(c), qGreen(b)), mix(qBlue(c), qBlue(b))));
        }
    return out;
}

AddFace DrawAdd(const MainLayout& m, const PlayListLayout& pl, const Theme& t)
{
    // Both faces are drawn in their released state and serve as backdrops: the rim of a piece is
    // blended with the very pixels it is laid over in the window.
    const QImage mainFace = DrawMain(m, t, false);
    const QImage listFace = DrawPlayList(pl, t);
    struct Item {
        std::string key;
        QSize size;
        std::function<void(QPainter&, QRect)> draw;
        QImage backdrop;  // what the window shows behind the piece; null: the frame colour
    };
    // Pieces are only listed at first and drawn later, once their places are known. The drawing
    // routines copy the loop values they use and refer just to the theme, which outlives the list.
    std::vector<Item> items;
    // Returns a copy of the button with this key. For a key the layout lacks the rectangle is
    // invalid, and the toggle loop skips it: the daylight layout has no bMP3, so its add.bmp holds
    // no such piece.
    auto find = [&m](const std::string& key) {
        for (const auto& b : m.buttons)
            if (key == b.key) return b;
        return MainButton{"", QRect(), Glyph::None};
    };
    // Toggle buttons in their second state: on (coloured glyph), released and held.
    struct Toggle {
        // The name under which the piece is written, while place is the button whose rectangle and
        // roundness it borrows. They differ for bPlayListFormHide, which is drawn for the spot of
        // bPlayListFormShow.
        const char* key;
        const char* place;
        Glyph on;
        QColor ink;
    };
    const Toggle toggles[] = {{"bRecord", "bRecord", Glyph::Record, t.record},
                              {"bPlay", "bPlay", Glyph::Play, t.play},
                              {"bMute", "bMute", Glyph::SpeakerOff, t.record},
                              {"bMP3", "bMP3", Glyph::Note, t.accent},
                              {"bPlayListFormHide", "bPlayListFormShow", Glyph::List, t.textDim}};
    for (const auto& tg : toggles) {
        const MainButton b = find(tg.place);
        if (!b.rect.isValid()) continue;
        for (bool held : {false, true})
            items.push_back({std::string(tg.key) + (held ? "_Down" : ""), b.rect.size(),
                             [&t, b, tg, held](QPainter& p, QRect r) {
                                 Button(p, r, t, tg.on, held, held ? t.glyphDown : tg.ink, b.round);
                             },
                             mainFace.copy(b.rect)});
    }
    // Slider thumbs.
    struct ThumbItem {
        const char* key;
        QSize size;
    };
    for (const ThumbItem& th :
         {ThumbItem{"bVolumeMove", m.volumeThumb}, ThumbItem{"bEquationMove", m.balanceThumb},
          ThumbItem{"bProgressMove", m.progressThumb}}) {
        // The balance thumb is unset in both layouts, so no bEquationMove pieces are made.
        if (th.size.isEmpty()) continue;
        for (bool held : {false, true})
            items.push_back({std::string(th.key) + (held ? "_Down" : ""), th.size,
                             [&t, held](QPainter& p, QRect r) { Thumb(p, r, t, held); }, QImage()});
    }
    // State pictures at the play-state place: connecting and paused.
    items.push_back({"sReady", m.playState.size(),
                     [&t](QPainter& p, QRect r) { DrawGlyph(p, Glyph::Clock, r, t.accent); },
                     mainFace.copy(m.playState)});
    items.push_back({"sPause", m.playState.size(),
                     [&t](QPainter& p, QRect r) { DrawGlyph(p, Glyph::Pause, r, t.accent); },
                     mainFace.copy(m.playState)});
    // The play-list's scroll thumb and pressed buttons.
    for (bool held : {false, true}) {
        // The backdrop is the top end of the track, where the thumb starts: in the default skin a
        // piece of 10 by 28 pixels at (382, 44). Its rim is blended with the groove and with the
        // body beside the round end.
        const QRect at(pl.scrollTrack.left(), pl.scrollTrack.top(), pl.scrollThumb.width(),
                       pl.scrollThumb.height());
        items.push_back({held ? "bScrollMove_Down" : "bScrollMove", pl.scrollThumb,
                         [&t, held](QPainter& p, QRect r) {
                             // The painter belongs to this piece alone, so its settings need not
                             // be put back. The thumb is one pixel narrower than the track on both
                             // sides, which leaves the groove visible beside it.
                             p.setRenderHint(QPainter::Antialiasing);
                             p.setPen(Qt::NoPen);
                             p.setBrush(held ? t.accent : t.textDim);
                             p.drawRoundedRect(QRectF(r).adjusted(1, 0, -1, 0), 4, 4);
                         },
                         listFace.copy(at)});
    }
    // Only the pressed look is needed here, because the released one is already part of the
    // play-list face.
    for (const auto& [key, b] : pl.buttons)
        items.push_back(
            {std::string(key) + "_Down", b.first.size(),
             [&t, b](QPainter& p, QRect r) { Button(p, r, t, b.second, true, t.glyphDown); },
             listFace.copy(b.first)});

    // Two passes: placing all pieces first tells how high the picture must be. In the default skin
    // they fill three rows, the last starting at y 66 with a height of 22, so the picture is 240
    // by 90. The places have the same index as the items they belong to.
    Packer pack;
    std::vector<QRect> places;
    for (const auto& it : items) places.push_back(pack.Place(it.size));
    AddFace add;
    add.image = QImage(pack.width, pack.y + pack.rowHeight + 2, QImage::Format_RGB32);
    // Between the pieces: the transparent colour ("ColorMask_Add").
    add.image.fill(t.mask);
    QPainter p(&add.image);
    for (size_t i = 0; i < items.size(); ++i) {
        p.drawImage(places[i].topLeft(),
                    OverBackdrop(items[i].size, items[i].draw, items[i].backdrop, t));
        // The place is recorded under the same key as the piece, in the order drawn, and WriteSkin
        // copies these pairs into the AddFace section.
        add.rects.push_back({items[i].key, places[i]});
    }
    p.end();
    return add;
}

void WritePieces(Ini& ini, const PlayListLayout& l)
{
    // The pieces are worked out again from the layout rather than passed in. DrawPlayList uses the
    // same layout, so the rectangles match the picture as long as both calls get the same one.
    const Pieces p = PlayListPieces(l);
    ini.Rect("top_left", p.topLeft);
    ini.Rect("top_left_tile", p.topLeftTile);
    ini.Rect("top_middle_title", p.title);
    ini.Rect("top_right_tile", p.topRightTile);
    ini.Rect("top_right", p.topRight);
    ini.Rect("bottom_left", p.bottomLeft);
    ini.Rect("bottom_middle_tile", p.bottomTile);
    ini.Rect("bottom_right", p.bottomRight);
    ini.Rect("left_top", p.leftTop);
    ini.Rect("left_middle_tile", p.leftTile);
    ini.Rect("left_bottom", p.leftBottom);
    ini.Rect("right_top", p.rightTop);
    ini.Rect("right_middle_tile", p.rightTile);
    ini.Rect("right_bottom", p.rightBottom);
    ini.Rect("ScrollBarOrbit", l.scrollTrack);
    const int W = l.size.width(), H = l.size.height();
    // The inner area left by the four bands. The default layout gives 8,24,376,230 in the file.
    ini.Rect("Rect", QRect(l.left, l.top, W - l.left - l.right, H - l.top - l.bottom));
}

struct SkinSpec {
    // The name of the folder below the root. It is created when missing, and files of the same
    // names in it are replaced.
    std::string folder;
    Theme theme;
    MainLayout main;
    PlayListLayout playList;
    int align;  // where the play-list window docks: beside the main window, where it first opens
};

void WriteLabel(Ini& ini, const char* section, const QRect& r, int align, int size, bool bold,
                const QColor& color, int autoScroll)
{
    // The section and its bounds are written even for an unused label, as 0,0,0,0. The font and
    // scroll keys would have nothing to apply to, so an empty rectangle ends the work there.
    ini.Section(section);
    ini.Rect("BoundsRect", r);
    if (r.isEmpty()) return;
    ini.Key("Alignment", std::to_string(align));
    ini.Key("FontName", "DejaVu Sans");
    ini.Key("FontSize", std::to_string(size));
    ini.Color("FontColor", color);
    ini.Key("FontBold", bold ? "1" : "0");
    ini.Key("DrawType", "0");
    ini.Key("AutoScroll", std::to_string(autoScroll));
    ini.Key("ScrollDelay", "40");
    ini.Key("ScrollStep", "1");
    ini.Key("ScrollRepeatDelay", "1200");
    ini.Key("ScrollMode", "1");
}

// Writes one skin: the pictures, the icons and at the very end skin.ini. The picture steps are
// chained with &&, so the first failure stops the writing of files, and a description is never
// written for a set that failed before it.
bool WriteSkin(const std::string& root, const SkinSpec& s)
{
    const std::string dir = root + "/" + s.folder + "/";
    // An existing folder is accepted. A failure to create it throws instead of making the result
    // false.
    std::filesystem::create_directories(dir);
    const Theme& t = s.theme;
    bool ok = WriteBmp(dir + "main.bmp", DrawMain(s.main, t, false)) &&
              WriteBmp(dir + "main_down.bmp", DrawMain(s.main, t, true)) &&
              WriteBmp(dir + "playlist.bmp", DrawPlayList(s.playList, t));
    const AddFace add = DrawAdd(s.main, s.playList, t);
    ok = ok && WriteBmp(dir + "add.bmp", add.image);
    ok = ok && WriteBmp(dir + "nums.bmp", DigitStrip(s.main.bigDigit.width(),
                                                     s.main.bigDigit.height(), t, s.main.bigThick));
    ok = ok && WriteBmp(dir + "nums_clock.bmp",
                        DigitStrip(s.main.smallDigit.width(), s.main.smallDigit.height(), t,
                                   s.main.smallThick));
    // Reached only when all bitmaps were written. WriteIcons itself goes on after a failed icon
    // but reports it, which keeps skin.ini from being written.
    ok = ok && WriteIcons(dir, t);

    Ini ini;
    ini.Section("Skin");
    ini.Color("ColorMask_MainForm", t.mask);
    ini.Key("CropRegionType_MainForm", "1");
    // The inner rectangle that stays clear of the rounded corners, inset by the radius on all
    // sides. The default main window, 400 by 140 with radius 10, gives 10,10,390,130; the daylight
    // one, 300 by 192 with radius 16, gives 16,16,284,176.
    ini.Rect("NotCropRegion_MainForm",
             QRect(QPoint(0, 0), s.main.size).adjusted(t.radius, t.radius, -t.radius, -t.radius));
    ini.Color("ColorMask_PlayListForm", t.mask);
    ini.Key("CropRegionType_PlayListForm", "2");
    ini.Rect(
        "NotCropRegion_PlayListForm",
        QRect(QPoint(0, 0), s.playList.size).adjusted(t.radius, t.radius, -t.radius, -t.radius));
    ini.Color("ColorMask_Add", t.mask);
    ini.Key("PlayListFormCanZoom", "1");
    ini.Key("MoveResizeStyle", "0");
    ini.Key("LockPlayListForm", "0");
    ini.Key("PlayListFormAlign", std::to_string(s.align));

    ini.Section("MainForm");
    // These are the rectangles DrawMain painted the buttons at, channel keys included. The keys
    // are unique within a layout, so no entry hides another.
    for (const auto& b : s.main.buttons) ini.Rect(b.key, b.rect);
    ini.Rect("sPlayState", s.main.playState);
    ini.Rect("sSoundState", s.main.soundState);
    ini.Rect("sRecordState", s.main.recordState);
    ini.Rect("sElapsedTime", s.main.elapsed);
    ini.Rect("sClock", s.main.clock);
    ini.Key("StepNum", "40");
    ini.Key("NumsFontName", "DejaVu Sans");
    ini.Key("NumsFontSize", "8");
    ini.Color("NumsFontColor", t.glyph);
    ini.Key("NumsFontBold", "1");

    ini.Section("AddFace");
    for (const auto& [key, r] : add.rects) ini.Rect(key, r);

    ini.Section("VolumeBar");
    // An empty bar is written as a plain 0,0,0,0, whatever position it may have been given.
    ini.Rect("BoundsRect", s.main.volumeBar.isEmpty() ? QRect() : s.main.volumeBar);
    ini.Key("Orientation", std::to_string(s.main.volumeOrientation));
    ini.Section("EquationBar");
    ini.Rect("BoundsRect", s.main.balanceBar.isEmpty() ? QRect() : s.main.balanceBar);
    ini.Key("Orientation", "0");
    ini.Section("ProgressBar");
    ini.Rect("BoundsRect", s.main.progressBar);
    ini.Key("Orientation", "0");

    // The name is the one label written with automatic scrolling on, and also the only bold one.
    WriteLabel(ini, "NameLabel", s.main.nameLabel, 0, 10, true, t.text, 1);
    WriteLabel(ini, "StateLabel", s.main.stateLabel, 0, 8, false, t.accent, 0);
    WriteLabel(ini, "SpeedLabel", s.main.speedLabel, 2, 8, false, t.textDim, 0);
    // The elapsed time and the clock are digit read-outs in both skins.
    WriteLabel(ini, "ElapsedLabel", QRect(), 0, 8, false, t.text, 0);
    WriteLabel(ini, "ClockLabel", QRect(), 0, 8, false, t.text, 0);

    ini.Section("PlayListForm");
    WritePieces(ini, s.playList);
    for (const auto& [key, b] : s.playList.buttons) ini.Rect(key, b.first);
    // The picture's size is the lower limit for the window. Below it the fixed pieces of a band
    // would no longer fit beside each other; above it the tiles have room to repeat.
    ini.Key("FormMinWidth", std::to_string(s.playList.size.width()));
    ini.Key("FormMinHeight", std::to_string(s.playList.size.height()));
    ini.Key("ZoomMove", "12,12,0,0");

    // Both sections get the same keys and values, so the two lists look alike.
    for (const char* section : {"Tree", "List"}) {
        ini.Section(section);
        ini.Key("FontName", "DejaVu Sans");
        ini.Key("FontSize", "9");
        ini.Color("FontColor", t.treeText);
        ini.Color("Color", t.treeBack);
        ini.Color("PlayingItemFontColor", t.treePlaying);
        ini.Color("SelectedItemFontColor", t.treeSelText);
        ini.Color("SelectedItemBackColor", t.treeSelBack);
    }
    // The text is complete only here. When an earlier step failed, the file is not touched and an
    // older skin.ini stays as it was.
    return ok && WriteFile(dir + "skin.ini", ini.text);
}

}  // namespace

// Returns 2 for a wrong call, 1 when a skin could not be written and 0 when both were.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <Skins folder>\n", argv[0]);
        return 2;
    }
    // QPainter needs the GUI classes, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Must come after the platform is set, since Qt picks it while this object is made, and before
    // the first drawing. The object is not used again but has to live until the skins are written.
    QGuiApplication app(argc, argv);
    const std::string root = argv[1];
    // The second skin is not tried when the first one fails. Both are given the same docking
    // value, so they differ just in theme and layouts.
    const bool ok =
        WriteSkin(root, {"default", Graphite(), DefaultMain(), DefaultPlayList(), 2}) &&
        WriteSkin(root, {"daylight", Daylight(), DaylightMain(), DaylightPlayList(), 2});
    if (!ok) std::fprintf(stderr, "could not write the skins under %s\n", root.c_str());
    return ok ? 0 : 1;
}
