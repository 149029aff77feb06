// The charger's schematic: mains transformer, bridge rectifier and reservoir
// capacitor, the L200 with its five pins, the sense resistor between OUT and
// LIM, the R2/R1 divider on REF, decoupling on both sides and the diode into
// the 6 V battery; with labels, the two design formulas and a parts list.
//
// Drawn on a transparent background (the view shows it over a pale backdrop)
// with 8 colours: three strengths of ink for smooth slanted strokes, blue
// names, red title and polarity marks, the regulator's amber body, white
// component fills and grey pin numbers.
#include <cmath>
#include <string>

#include "font.h"
#include "pictures.h"

namespace picturegen {
namespace {

using artkit::Colour;
using artkit::Rgba8;

constexpr int kWidth = 512, kHeight = 358;
constexpr float kUp = 4;        // painted at four times the size
constexpr float kStroke = 3;    // wires and outlines
constexpr float kText = 2;      // label font cell size
constexpr float kInputRail = 80, kOutputRail = 132, kGround = 262;

const Rgba8 kPalette[] = {
    {18, 22, 36, 255},    // ink
    {18, 22, 36, 150},    // ink, partly covered pixels
    {18, 22, 36, 70},     // ink, barely covered pixels
    {22, 64, 184, 255},   // names
    {206, 28, 40, 255},   // title, polarity
    {255, 200, 72, 255},  // regulator body
    {255, 255, 255, 255}, // component fills
    {92, 98, 116, 255},   // pin numbers, values
    {0, 0, 0, 0},         // background
};
constexpr int kInk = 0, kBlue = 3, kRed = 4, kAmber = 5, kWhite = 6, kGrey = 7;

Colour PaletteColour(int i) {
  const Rgba8& c = kPalette[i];
  return artkit::Rgb(c.r, c.g, c.b, c.a);
}

class Drawing {
 public:
  Drawing() : c_(int(kWidth * kUp), int(kHeight * kUp)) {}
  artkit::Canvas& canvas() { return c_; }

  void Wire(float x0, float y0, float x1, float y1) {
    float h = kStroke / 2;
    // Axis-aligned wires as rectangles, so corners meet squarely.
    Rect(std::fmin(x0, x1) - h, std::fmin(y0, y1) - h, std::fmax(x0, x1) + h, std::fmax(y0, y1) + h, kInk);
  }
  void Path(std::initializer_list<artkit::Point> points) {
    const artkit::Point* prev = nullptr;
    for (const artkit::Point& p : points) {
      if (prev) Wire(prev->x, prev->y, p.x, p.y);
      prev = &p;
    }
  }
  void Rect(float x0, float y0, float x1, float y1, int colour) {
    c_.FillRect(x0 * kUp, y0 * kUp, x1 * kUp, y1 * kUp, PaletteColour(colour));
  }
  void Box(float x0, float y0, float x1, float y1, int fill) {
    float h = kStroke / 2;
    Rect(x0 - h, y0 - h, x1 + h, y1 + h, kInk);
    Rect(x0 + h, y0 + h, x1 - h, y1 - h, fill);
  }
  void Dot(float x, float y) { c_.FillEllipse(x * kUp, y * kUp, 4.5f * kUp, 4.5f * kUp, PaletteColour(kInk)); }
  void Terminal(float x, float y) {
    c_.FillEllipse(x * kUp, y * kUp, 4.5f * kUp, 4.5f * kUp, PaletteColour(kInk));
    c_.FillEllipse(x * kUp, y * kUp, 2.2f * kUp, 2.2f * kUp, PaletteColour(kWhite));
  }
  void Polygon(std::initializer_list<artkit::Point> points, int colour) {
    std::vector<artkit::Point> p;
    for (const artkit::Point& q : points) p.push_back({q.x * kUp, q.y * kUp});
    c_.FillPolygon(p, PaletteColour(colour));
  }
  void Slant(float x0, float y0, float x1, float y1, float width) {
    c_.Bar(x0 * kUp, y0 * kUp, x1 * kUp, y1 * kUp, width * kUp, PaletteColour(kInk));
  }
  // Text with its top-left corner at (x, y), snapped to whole pixels.
  void Label(float x, float y, const std::string& text, int colour, float cell = kText) {
    artkit::DrawText(c_, std::round(x) * kUp, std::round(y) * kUp, text, cell * kUp, PaletteColour(colour));
  }
  void LabelCentred(float cx, float y, const std::string& text, int colour, float cell = kText) {
    Label(std::round(cx - artkit::TextWidth(text, cell) / 2), y, text, colour, cell);
  }

  // European resistor: a white box on a vertical or horizontal wire.
  void ResistorV(float x, float y0, float y1) {
    Box(x - 7, y0, x + 7, y1, kWhite);
  }
  // Capacitor across a vertical wire: plates centred at y; the electrolytic
  // one has a solid negative plate and a red plus.
  void CapacitorV(float x, float y, bool polarised) {
    float h = 13;
    Rect(x - h, y - 5 - 1.5f, x + h, y - 5 + 1.5f, kInk);
    if (polarised) {
      Rect(x - h, y + 4, x + h, y + 9, kInk);
      Label(x + 6, y - 26, "+", kRed);
    } else {
      Rect(x - h, y + 5 - 1.5f, x + h, y + 5 + 1.5f, kInk);
    }
  }
  // Diode from (x0, y0) to (x1, y1), current flowing from the first to the
  // second: wire, triangle and cathode bar centred on the segment.
  void Diode(float x0, float y0, float x1, float y1, float size = 13) {
    float dx = x1 - x0, dy = y1 - y0, len = std::hypot(dx, dy);
    float ux = dx / len, uy = dy / len, nx = -uy, ny = ux;
    float mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
    float back = size * 0.55f, front = size * 0.45f;
    Slant(x0, y0, x1, y1, kStroke);
    Polygon({{mx - ux * back + nx * size * 0.6f, my - uy * back + ny * size * 0.6f},
             {mx - ux * back - nx * size * 0.6f, my - uy * back - ny * size * 0.6f},
             {mx + ux * front, my + uy * front}},
            kInk);
    Slant(mx + ux * front + nx * size * 0.6f, my + uy * front + ny * size * 0.6f,
          mx + ux * front - nx * size * 0.6f, my + uy * front - ny * size * 0.6f, kStroke);
  }
  // Winding: `turns` half circles along a vertical line, bulging to `side`.
  void Winding(float x, float y0, int turns, float radius, float side) {
    for (int i = 0; i < turns; ++i) {
      float cy = y0 + radius + 2 * radius * i;
      float r0 = (radius - kStroke / 2) * kUp, r1 = (radius + kStroke / 2) * kUp;
      c_.Shade((x - radius - 2) * kUp, (cy - radius - 2) * kUp, (x + radius + 2) * kUp,
               (cy + radius + 2) * kUp, [&](float px, float py) {
                 float dx = px - x * kUp, dy = py - cy * kUp;
                 float d = std::hypot(dx, dy);
                 return (d >= r0 && d <= r1 && dx * side >= 0) ? PaletteColour(kInk) : Colour{};
               });
    }
  }
  // A horizontal wire that hops over a vertical one at hx.
  void HopWire(float x0, float x1, float y, float hx) {
    const float r = 6;
    Wire(x0, y, hx - r, y);
    Wire(hx + r, y, x1, y);
    float r0 = (r - kStroke / 2) * kUp, r1 = (r + kStroke / 2) * kUp;
    c_.Shade((hx - r - 2) * kUp, (y - r - 2) * kUp, (hx + r + 2) * kUp, (y + 2) * kUp, [&](float px, float py) {
      float dx = px - hx * kUp, dy = py - y * kUp;
      float d = std::hypot(dx, dy);
      return (d >= r0 && d <= r1 && dy <= 0) ? PaletteColour(kInk) : Colour{};
    });
  }

 private:
  artkit::Canvas c_;
};

void DrawCircuit(Drawing& d) {
  // Title.
  d.LabelCentred(kWidth / 2.0f, 12, "CHARGEUR 6V - L200", kRed, 3);

  // Mains transformer TR1: primary on the left, secondary facing it.
  const float primaryX = 26, secondaryX = 60, coilTop = 124, coilBottom = 196, radius = 9;
  d.Winding(primaryX, coilTop, 4, radius, +1);
  d.Winding(secondaryX, coilTop, 4, radius, -1);
  d.Rect(40, coilTop - 4, 43, coilBottom + 4, kInk);
  d.Rect(46, coilTop - 4, 49, coilBottom + 4, kInk);
  d.Path({{primaryX, coilTop}, {primaryX, 106}, {8, 106}});
  d.Path({{primaryX, coilBottom}, {primaryX, 214}, {8, 214}});
  d.Terminal(8, 106);
  d.Terminal(8, 214);
  d.Label(2, 84, "230V~", kGrey);
  d.Label(12, 226, "TR1", kBlue);
  d.Label(66, 228, "12V~", kGrey);

  // Bridge rectifier B1: AC on the left and right corners, + on top, - below.
  const float bx = 120, by = 124, half = 28;
  const float left = bx - half, right = bx + half, top = by - half, bottom = by + half;
  d.Diode(left, by, bx, top);
  d.Diode(right, by, bx, top);
  d.Diode(bx, bottom, left, by);
  d.Diode(bx, bottom, right, by);
  d.Wire(secondaryX, coilTop, left, by);
  d.Wire(secondaryX, coilBottom, secondaryX, 214);
  d.HopWire(secondaryX, 164, 214, bx);
  d.Path({{164, 214}, {164, by}, {right, by}});
  d.Label(78, 92, "B1", kBlue);
  d.Path({{bx, top}, {bx, kInputRail}, {254, kInputRail}});
  d.Wire(bx, bottom, bx, kGround);

  // Reservoir and input decoupling capacitors.
  const float c1 = 186, c2 = 220, plates = 170;
  for (float x : {c1, c2}) {
    d.Wire(x, kInputRail, x, plates - 5);
    d.Wire(x, plates + 5, x, kGround);
    d.Dot(x, kInputRail);
    d.Dot(x, kGround);
  }
  d.CapacitorV(c1, plates, true);
  d.CapacitorV(c2, plates, false);
  d.Label(c1 + 8, 184, "C1", kBlue);
  d.Label(c2 + 8, 140, "C2", kBlue);

  // The regulator.
  const float x0 = 254, x1 = 344, y0 = 56, y1 = 196;
  const float gndX = 274, refX = 324;
  d.Box(x0, y0, x1, y1, kAmber);
  d.LabelCentred((x0 + x1) / 2, 98, "L200", kInk, 3);
  d.Label(x0 + 6, kInputRail - 7, "IN", kInk);
  d.Label(x1 - 40, kInputRail - 7, "OUT", kInk);
  d.Label(x1 - 40, kOutputRail - 7, "LIM", kInk);
  d.LabelCentred(gndX, y1 - 20, "GND", kInk);
  d.LabelCentred(refX, y1 - 20, "REF", kInk);
  d.Label(x0 - 12, kInputRail - 19, "1", kGrey);
  d.Label(x1 + 4, kInputRail - 19, "5", kGrey);
  d.Label(x1 + 4, kOutputRail - 19, "2", kGrey);
  d.Label(gndX - 14, y1 + 6, "3", kGrey);
  d.Label(refX - 14, y1 + 6, "4", kGrey);

  // Current sense: Rsc from OUT (pin 5) down to LIM (pin 2); the load side
  // of Rsc is the regulated output.
  const float rscX = 372;
  d.Path({{x1, kInputRail}, {rscX, kInputRail}, {rscX, kOutputRail}});
  d.Wire(x1, kOutputRail, rscX, kOutputRail);
  d.ResistorV(rscX, 91, 121);
  d.Label(rscX + 12, 99, "Rsc", kBlue);
  d.Dot(rscX, kOutputRail);

  // Ground from pin 3.
  d.Wire(gndX, y1, gndX, kGround);
  d.Dot(gndX, kGround);

  // Divider: R2 from the output to REF (pin 4), R1 from REF to ground.
  const float divX = 396, refY = 212;
  d.Wire(divX, kOutputRail, divX, kGround);
  d.ResistorV(divX, 146, 180);
  d.ResistorV(divX, 224, 252);
  d.Path({{refX, y1}, {refX, refY}, {divX, refY}});
  d.Dot(divX, kOutputRail);
  d.Dot(divX, refY);
  d.Dot(divX, kGround);
  d.Label(divX + 11, 156, "R2", kBlue);
  d.Label(divX + 11, 231, "R1", kBlue);

  // Output decoupling.
  const float c3 = 438, c3Plates = 200;
  d.Wire(c3, kOutputRail, c3, c3Plates - 5);
  d.Wire(c3, c3Plates + 5, c3, kGround);
  d.CapacitorV(c3, c3Plates, false);
  d.Dot(c3, kOutputRail);
  d.Dot(c3, kGround);
  d.Label(c3 + 12, 172, "C3", kBlue);

  // Blocking diode into the battery, so the battery cannot discharge into
  // the regulator when the mains is off.
  const float bat = 494;
  d.Wire(rscX, kOutputRail, 452, kOutputRail);
  d.Diode(452, kOutputRail, 482, kOutputRail, 15);
  d.Wire(482, kOutputRail, bat, kOutputRail);
  d.Label(456, 108, "D1", kBlue);
  // Battery: two cells, long plate positive.
  d.Wire(bat, kOutputRail, bat, 180);
  for (float y : {180.0f, 200.0f}) {
    d.Rect(bat - 14, y - 1.5f, bat + 14, y + 1.5f, kInk);
    d.Rect(bat - 7, y + 7, bat + 7, y + 12, kInk);
  }
  d.Wire(bat, 212, bat, kGround);
  d.Label(bat + 4, 158, "+", kRed);
  d.Label(462, 226, "6V", kBlue);

  // Ground rail from the bridge's minus to the battery.
  d.Wire(bx, kGround, bat, kGround);

  // Design formulas and parts.
  d.Label(10, 282, "Vout = 2.77 \xD7 (1 + R2/R1)", kRed);
  d.Label(10, 302, "Iout = 0.45 / Rsc", kRed);
  d.Label(10, 324, "TR1 230V/12V  B1 4\xD7" "1N4001", kGrey);
  d.Label(340, 282, "C1 2200\xB5" "F", kGrey);
  d.Label(340, 300, "C2 C3 100nF", kGrey);
  d.Label(340, 318, "D1 1N5401", kGrey);
  d.Label(340, 336, "BAT 6V", kGrey);
}

}  // namespace

IndexedPicture DrawSchematic() {
  Drawing d;
  DrawCircuit(d);
  artkit::Canvas reduced = d.canvas().Reduced(int(kUp));
  IndexedPicture out;
  out.width = kWidth;
  out.height = kHeight;
  out.palette.assign(std::begin(kPalette), std::end(kPalette));
  out.indexes.resize(size_t(kWidth) * kHeight);
  const int count = int(out.palette.size());
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const Colour& c = reduced.at(x, y);
      // Nearest palette entry in premultiplied colour, alpha weighted more.
      int best = count - 1;
      float bestDistance = 1e30f;
      for (int i = 0; i < count; ++i) {
        const Rgba8& p = out.palette[i];
        float pa = p.a / 255.0f;
        float dr = c.r * c.a - p.r / 255.0f * pa, dg = c.g * c.a - p.g / 255.0f * pa;
        float db = c.b * c.a - p.b / 255.0f * pa, da = c.a - pa;
        float distance = dr * dr + dg * dg + db * db + 2 * da * da;
        if (distance < bestDistance) { bestDistance = distance; best = i; }
      }
      out.indexes[size_t(y) * kWidth + x] = uint8_t(best);
    }
  return out;
}

}  // namespace picturegen
