// preview/preview.cpp: the SVG picture. Shapes are drawn in drawing coordinates
// inside a group that flips y and scales the view into the picture, so the
// numbers in the paths are the drawing's own; strokes keep their width in
// pixels. Labels stand outside the group, at positions transformed here.
#include "preview/preview.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/output.h"
#include "app/run.h"
#include "exchange/exchange_file.h"
#include "decimal/number.h"
#include "geom/elements.h"
#include "math/portable_math.h"
#include "preview/shift_jis.h"

namespace {

// Turns one run of the fillet construction into an SVG picture and offers that as a command.
// preview_main clears the global element tables, reads the exchange file into them, runs
// construct_fillet and passes its status and result to render_preview. That collects the corners
// of everything to be shown, lets fit choose a View from them, and feeds an Svg, which keeps
// shapes and labels apart until document() joins them. The elements and indicated points come from
// the globals, so they must still hold the run being drawn.
constexpr double picturePixels = 800;  // the larger side of the picture
constexpr double marginShare = 0.12;   // of the larger side of the drawing
constexpr double fullTurn = 6.283185307179586;

// Shortest round-trip text, the same in every locale.
std::string num(double v)
{
    // The shortest form of a double needs at most 24 characters (sign, 17 digits, point, e-308),
    // so 32 always suffice and r.ec needs no check.
    char buf[32];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Works byte by byte, which suits UTF-8: the bytes of a multi-byte character are all above 127 and
// match no case. The result fits element text and double-quoted attributes; a single quote passes
// unchanged.
std::string xml_escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// x0 and y1 are the left and top edges in drawing units, scale is pixels per unit, width and
// height are pixels. py subtracts from y1 because pixel rows grow downwards.
struct View {
    double x0, y1, scale, width, height;
    double px(double x) const { return (x - x0) * scale; }
    double py(double y) const { return (y1 - y) * scale; }
};

// The box around everything drawn, with a margin; finite values only.
View fit(const std::vector<Point>& points)
{
    // With no finite point these defaults stand and the view is the unit square plus its margin.
    double minX = 0, maxX = 1, minY = 0, maxY = 1;
    bool any = false;
    for (const Point& p : points) {
        // One infinite or NaN coordinate would spoil the scale for the whole picture, so the point
        // is dropped entirely.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        // The first finite point replaces the defaults; otherwise a drawing far from the origin
        // would be stretched to include the unit square.
        if (!any) {
            minX = maxX = p.x;
            minY = maxY = p.y;
            any = true;
        }
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    double span = std::max(maxX - minX, maxY - minY);
    // A single point, or several equal ones, has no extent; without this the margin would be 0 and
    // the scale a division by zero.
    if (!(span > 0)) span = 1;
    const double m = span * marginShare;
    const double w = maxX - minX + 2 * m;
    const double h = maxY - minY + 2 * m;
    // A drawing of 10 by 4 gets a margin of 1.2, so 12.4 by 6.4 units, a scale of 800 / 12.4 =
    // 64.5 and a picture of 800 by about 413 pixels.
    const double scale = picturePixels / std::max(w, h);
    return {minX - m, maxY + m, scale, w * scale, h * scale};
}

Point on_circle(double cx, double cy, double r, double a)
{
    return {cx + r * portable_cos(a), cy + r * portable_sin(a)};
}

// The counter-clockwise turn from a0 to a1 (radians), in [0, 2pi).
double ccw_sweep(double a0, double a1)
{
    // fmod keeps the sign of a1 - a0, so an arc passing angle 0 comes out negative: from 6 to 1
    // gives -5, and adding a turn gives 1.283. Equal angles give 0, not a full turn.
    const double sweep = std::fmod(a1 - a0, fullTurn);
    return sweep < 0 ? sweep + fullTurn : sweep;
}

// An arc counter-clockwise from a0 to a1 (radians) as a path.
std::string arc_path(double cx, double cy, double r, double a0, double a1)
{
    const double sweep = ccw_sweep(a0, a1);
    const Point s = on_circle(cx, cy, r, a0);
    const Point e = on_circle(cx, cy, r, a1);
    // The large-arc flag is set past half a turn. The sweep flag 1 means growing angles, which the
    // y-flipping group shows as counter-clockwise; outside that group the arc would bend the other
    // way.
    return "M " + num(s.x) + " " + num(s.y) + " A " + num(r) + " " + num(r) + " 0 " + (sweep > fullTurn / 2 ? "1" : "0") +
           " 1 " + num(e.x) + " " + num(e.y);
}

// Collects the picture in two strings, each painted in the order of the calls: shapes in drawing
// units for the flipped group, labels in pixels to follow it.
class Svg {
public:
    explicit Svg(const View& v) : view_(v) {}

    // The element goes in as it stands, without escaping, so it must be finished markup.
    void shape(const std::string& element) { shapes_ += "    " + element + "\n"; }
    // A label to the right of its point, or to the left near the right edge.
    void label(Point at, const std::string& text, const char* cls, double dx = 8, double dy = -8)
    {
        // In a picture 800 wide with dx = 10, points beyond pixel 600 get their label on the left,
        // anchored at its end. fabs keeps it left when dx is negative already.
        constexpr double roomNeeded = 190;  // pixels, for the longest label
        const bool left = view_.px(at.x) + dx > view_.width - roomNeeded;
        const double x = left ? view_.px(at.x) - std::fabs(dx) : view_.px(at.x) + dx;
        labels_ += "  <text class=\"" + std::string(cls) + "\" x=\"" + num(x) + "\" y=\"" + num(view_.py(at.y) + dy) +
                   "\"" + (left ? " text-anchor=\"end\"" : "") + ">" + xml_escape(text) + "</text>\n";
    }
    // r is in pixels; dividing by the scale cancels the group's scaling, so dots look the same
    // size in every drawing.
    void dot(Point p, const char* cls, double r)
    {
        shapes_ += "    <circle class=\"" + std::string(cls) + "\" cx=\"" + num(p.x) + "\" cy=\"" + num(p.y) +
                   "\" r=\"" + num(r / view_.scale) + "\"/>\n";
    }
    std::string document(const std::string& title, const std::string& banner) const
    {
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(std::ceil(view_.width)) + "\" height=\"" +
               num(std::ceil(view_.height)) + "\" viewBox=\"0 0 " + num(std::ceil(view_.width)) + " " +
               num(std::ceil(view_.height)) + "\">\n";
        out += "  <title>" + xml_escape(title) + "</title>\n";
        // Shapes are drawn in drawing units, so their stroke widths are
        // pixels divided by the scale.
        const auto px = [this](double pixels) { return num(pixels / view_.scale); };
        out += "  <style>\n"
               "    .faint { stroke: #9aa5b1; stroke-width: " + px(1) + "; stroke-dasharray: " + px(5) + " " + px(4) +
               "; fill: none }\n"
               "    .element { stroke: #1f4e9e; stroke-width: " + px(2.5) + "; fill: none }\n"
               "    .rectangle { stroke: #b07d12; stroke-width: " + px(1) + "; stroke-dasharray: " + px(2) + " " +
               px(3) + "; fill: none }\n"
               "    .fillet { stroke: #c0262d; stroke-width: " + px(3) + "; fill: none }\n"
               "    .radius { stroke: #c0262d; stroke-width: " + px(1) + "; fill: none }\n"
               "    .point { fill: #b07d12 } .contact { fill: #c0262d } .centre { fill: #c0262d }\n"
               "    text { font-family: sans-serif; font-size: 14px; fill: #222 }\n"
               "    text.message { font-size: 18px; fill: #c0262d }\n"
               "  </style>\n";
        out += "  <rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
        // The same mapping as View::px and View::py, multiplied out: x becomes scale * x - x0 *
        // scale, y becomes -scale * y + y1 * scale. Change them together, or the labels drift from
        // their shapes.
        out += "  <g transform=\"matrix(" + num(view_.scale) + " 0 0 " +
               num(-view_.scale) + " " + num(-view_.x0 * view_.scale) + " " + num(view_.y1 * view_.scale) + ")\">\n";
        out += shapes_;
        out += "  </g>\n";
        // After the group, so that text lies over the shapes and is not mirrored by the flip.
        out += labels_;
        if (!banner.empty())
            out += "  <text class=\"message\" x=\"16\" y=\"28\">" + xml_escape(banner) + "</text>\n";
        out += "</svg>\n";
        return out;
    }

private:
    View view_;
    std::string shapes_;
    std::string labels_;
};

std::string shape_attrs(const char* cls)
{
    return std::string("class=\"") + cls + "\"";
}

// The contact points of the arc on the elements, from the elements themselves.
std::vector<Point> contact_points(const FilletArc& arc)
{
    // Anything but two lines, or one line and one arc, is taken as two arcs, so this is for a
    // successful construction only.
    const Point centre = {arc.cx, arc.cy};
    if (lineCount == 2 && arcCount == 0) return {foot_on_line(centre, lineTable[0]), foot_on_line(centre, lineTable[1])};
    if (lineCount == 1 && arcCount == 1) return {foot_on_line(centre, lineTable[0]), point_toward(centre, arcTable[0])};
    return {point_toward(centre, arcTable[0]), point_toward(centre, arcTable[1])};
}

// The message record's text, as the tool writes it, without "he", its line
// end and a trailing space.
std::string status_text(StatusCode status, const RadiusHint& hint)
{
    const OutcomeRecords record = message_record(status, hint);
    // Trimming after the conversion cannot cut a character in half, since no byte of a multi-byte
    // UTF-8 character equals a space or line end. The record must hold at least its first two
    // bytes.
    std::string text = shift_jis_to_utf8(std::string(record.bytes + 2, record.size - 2));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

std::string render_preview(StatusCode status, const FilletArc& arc, const RadiusHint& hint)
{
    // The counts are held to storedElementCount so that the loops below never index past the
    // stored elements.
    const int lines = std::min(lineCount, storedElementCount);
    const int arcs = std::min(arcCount, storedElementCount);
    // The search has run and succeeded whenever a construction reported.
    const bool located = status == Ok || status == RadiusTooLarge || status == RadiusTooSmall || status == RadiusNotValid;

    std::vector<Point> bounds = {hnPoint1, hnPoint2};
    for (int i = 0; i < lines; ++i) {
        bounds.push_back({lineTable[i].x1, lineTable[i].y1});
        bounds.push_back({lineTable[i].x2, lineTable[i].y2});
    }
    for (int i = 0; i < arcs; ++i) {
        const ArcRecord& a = arcTable[i];
        // The box of the whole circle, even for a short arc, because the faint circle is drawn in
        // full. A stored radius may be negative, hence fabs.
        bounds.push_back({a.cx - std::fabs(a.r), a.cy - std::fabs(a.r)});
        bounds.push_back({a.cx + std::fabs(a.r), a.cy + std::fabs(a.r)});
    }
    if (status == Ok) {
        bounds.push_back({arc.cx - arc.r, arc.cy - arc.r});
        bounds.push_back({arc.cx + arc.r, arc.cy + arc.r});
    }
    const View view = fit(bounds);
    Svg svg(view);
    // Width and height are pixels, so dividing by the scale returns to drawing units: 4 * 800 /
    // 64.5 = 49.6 where 12.4 are visible.
    const double reach = 4 * std::max(view.width, view.height) / view.scale;  // past every edge of the picture

    for (int i = 0; i < lines; ++i) {
        const LineRecord& l = lineTable[i];
        const double dx = l.x2 - l.x1;
        const double dy = l.y2 - l.y1;
        const double len = portable_hypot(dx, dy);
        // A line of no length has no direction and would divide by zero; it gets no faint
        // extension, only its own element below.
        if (len > 0 && std::isfinite(len)) {
            const double ux = dx / len * reach;
            const double uy = dy / len * reach;
            svg.shape("<line " + shape_attrs("faint") + " x1=\"" + num(l.x1 - ux) + "\" y1=\"" + num(l.y1 - uy) +
                      "\" x2=\"" + num(l.x2 + ux) + "\" y2=\"" + num(l.y2 + uy) + "\"/>");
        }
        svg.shape("<line " + shape_attrs("element") + " x1=\"" + num(l.x1) + "\" y1=\"" + num(l.y1) + "\" x2=\"" +
                  num(l.x2) + "\" y2=\"" + num(l.y2) + "\"/>");
    }
    for (int i = 0; i < arcs; ++i) {
        const ArcRecord& a = arcTable[i];
        const double r = std::fabs(a.r);
        svg.shape("<circle " + shape_attrs("faint") + " cx=\"" + num(a.cx) + "\" cy=\"" + num(a.cy) + "\" r=\"" +
                  num(r) + "\"/>");
        // A full circle cannot be an arc path: its two ends coincide, and SVG then draws nothing.
        // The tolerance admits an end angle that is slightly rounded.
        if (a.endAngle - a.startAngle >= storedFullCircleEnd - 1e-6) {
            svg.shape("<circle " + shape_attrs("element") + " cx=\"" + num(a.cx) + "\" cy=\"" + num(a.cy) + "\" r=\"" +
                      num(r) + "\"/>");
        } else {
            svg.shape("<path " + shape_attrs("element") + " d=\"" + arc_path(a.cx, a.cy, r, a.startAngle, a.endAngle) +
                      "\"/>");
        }
    }
    // SVG wants the smallest x and y with sizes that are not negative, while the two indicated
    // points may be opposite corners in either order.
    svg.shape("<rect " + shape_attrs("rectangle") + " x=\"" + num(std::min(hnPoint1.x, hnPoint2.x)) + "\" y=\"" +
              num(std::min(hnPoint1.y, hnPoint2.y)) + "\" width=\"" + num(std::fabs(hnPoint2.x - hnPoint1.x)) +
              "\" height=\"" + num(std::fabs(hnPoint2.y - hnPoint1.y)) + "\"/>");
    // Until the search has succeeded there is no base or side point to show, so the points as
    // indicated stand in, under their own names.
    const Point first = located ? basePoint : hnPoint1;
    const Point second = located ? sidePoint : hnPoint2;
    svg.dot(first, "point", 4.5);
    svg.dot(second, "point", 4.5);
    svg.label(first, located ? "base point" : "indicated point 1", "label", 10, 20);
    svg.label(second, located ? "side point" : "indicated point 2", "label", 10, -10);

    std::string banner;
    if (status == Ok) {
        const Point centre = {arc.cx, arc.cy};
        // The result's angles need converting, unlike those in arcTable, which go to arc_path as
        // they are.
        const double a0 = to_radians(arc.startAngle);
        const double a1 = to_radians(arc.endAngle);
        svg.shape("<path " + shape_attrs("fillet") + " d=\"" + arc_path(arc.cx, arc.cy, arc.r, a0, a1) + "\"/>");
        // Half the sweep is added to the start because a plain mean fails across angle 0: for 350
        // to 20 degrees it gives 185, on the far side, while 350 + 30 / 2 is 5 degrees.
        const Point middle = on_circle(arc.cx, arc.cy, arc.r, a0 + ccw_sweep(a0, a1) / 2);
        svg.shape("<line " + shape_attrs("radius") + " x1=\"" + num(arc.cx) + "\" y1=\"" + num(arc.cy) + "\" x2=\"" +
                  num(middle.x) + "\" y2=\"" + num(middle.y) + "\"/>");
        svg.dot(centre, "centre", 3.5);
        // These dots do not depend on the arc's angles, so an arc with wrong ends visibly misses
        // them.
        for (const Point& t : contact_points(arc)) svg.dot(t, "contact", 4);
        char centreText[96];
        std::snprintf(centreText, sizeof centreText, "centre (%.4f, %.4f)", arc.cx, arc.cy);
        svg.label(centre, centreText, "label", 10, -10);
        svg.label(middle, "R " + num(arc.r), "label", -34, 18);
    } else {
        banner = status_text(status, hint);
    }
    const std::string title = status == Ok ? "fillet: arc of radius " + num(arc.r)
                                           : "fillet: status " + std::to_string(static_cast<int>(status));
    return svg.document(title, banner);
}

namespace {

// Returns the exit status for bad arguments, so that callers can return its result directly.
int usage(const char* problem)
{
    std::fprintf(stderr, "fillet-preview: %s\nusage: fillet-preview EXCHANGE_FILE [-R radius] [-o out.svg]\n", problem);
    return 2;
}

}  // namespace

int preview_main(int argc, const char* const* argv)
{
    const char* file = nullptr;
    const char* output = nullptr;
    const char* radiusText = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-R") == 0 || std::strcmp(arg, "-o") == 0) {
            // The next argument is taken as the value whatever it looks like, so "-R -5" reads -5
            // as the radius text. A repeated option replaces the earlier value.
            if (i + 1 >= argc) return usage("an option lacks its value");
            (arg[1] == 'R' ? radiusText : output) = argv[++i];
        } else if (arg[0] == '-' && arg[1] != '\0') {
            // A lone "-" does not come here; it counts as the file name.
            return usage("unknown option");
        } else if (file) {
            return usage("one exchange file only");
        } else {
            file = arg;
        }
    }
    if (!file) return usage("no exchange file given");

    // The tables and the result are globals, so they are cleared before anything is read, or a
    // second call in one process would draw on the first.
    reset_elements();
    resultArc = FilletArc{};
    if (radiusText) {
        const char* end = radiusText + std::strlen(radiusText);
        if (!is_entire_number(radiusText, end)) return usage("the radius is not a number");
        radius = read_number(radiusText, end);
    }
    if (read_exchange_path(file) != Ok) {
        std::fprintf(stderr, "fillet-preview: cannot read %s\n", file);
        return 1;
    }
    // A failed construction is no error here: the picture then carries the message, and the exit
    // status is still 0 once it is written.
    const StatusCode status = construct_fillet();
    const std::string svg = render_preview(status, resultArc, radiusHint);

    // Opened only after the rendering, so an unreadable exchange file leaves an existing output
    // file untouched. Binary mode keeps the line ends as they are on Windows.
    std::FILE* out = output ? std::fopen(output, "wb") : stdout;
    if (!out) {
        std::fprintf(stderr, "fillet-preview: cannot write %s\n", output);
        return 1;
    }
    bool written = std::fwrite(svg.data(), 1, svg.size(), out) == svg.size();
    if (output) {
        // fclose stands first so that the file is closed even after a short write; buffered data
        // may fail to reach the disk only at this point, which is why its result counts. For
        // stdout the flush does the same.
        written = std::fclose(out) == 0 && written;
    } else {
        written = std::fflush(out) == 0 && written;
    }
    return written ? 0 : 1;
}
