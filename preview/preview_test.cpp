// preview/preview_test.cpp: the picture's fillet arc ends at the contact points,
// and a failed run shows its message.
#include "preview/preview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/run.h"
#include "exchange/exchange_file.h"
#include "geom/elements.h"

namespace {

std::string render(const std::string& records, double r)
{
    reset_elements();
    resultArc = FilletArc{};
    read_exchange_text(records);
    radius = r;
    const StatusCode status = construct_fillet();
    return render_preview(status, resultArc, radiusHint);
}

struct Ends {
    Point start, end;
};

// The end points of the path of class "fillet": "M x y A r r 0 f s x y".
bool fillet_path(const std::string& svg, Ends& out)
{
    const std::size_t at = svg.find("<path class=\"fillet\"");
    if (at == std::string::npos) return false;
    const std::size_t d = svg.find(" d=\"", at);
    double r1 = 0, r2 = 0, rot = 0, large = 0, sweep = 0;
    return std::sscanf(svg.c_str() + d + 4, "M %lf %lf A %lf %lf %lf %lf %lf %lf %lf", &out.start.x, &out.start.y,
                       &r1, &r2, &rot, &large, &sweep, &out.end.x, &out.end.y) == 9;
}

double gap(Point a, Point b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

struct PreviewCase {
    const char* what;
    const char* records;
    double r;
    Point contact1, contact2;  // either may be the start
};
const PreviewCase previewCases[] = {
    {"line-line", "0 0 10 0\n0 0 0 10\nhn 0 0 3 4\n", 5, {5, 0}, {0, 5}},
    {"line-line, 135 degrees", "0 0 10 0\n0 0 -10 10\nhn 0 0 -1 5\n", 5, {2.0710679, 0}, {-1.4644661, 1.4644661}},
    // The line x = 5 and the circle of radius 10 about the origin; the centre (10, 11.1803399).
    {"line-arc", "5 -20 5 20\nci 0 0 10\nhn 5 8.6602540 7 12\n", 5, {5, 11.1803399}, {6.6666667, 7.4535599}},
    // Circles of radius 10 about (0, 0) and (15, 0); the centre (7.5, 12.9903811).
    {"arc-arc", "ci 0 0 10 0 180\nci 15 0 10 90 270\nhn 7.5 6.6143783 7.5 9\n", 5, {5, 8.6602540},
     {10, 8.6602540}},
};

TEST(Preview, FilletArcEndsAtTheContactPoints)
{
    for (const PreviewCase& c : previewCases) {
        SCOPED_TRACE(c.what);
        const std::string svg = render(c.records, c.r);
        Ends ends = {};
        ASSERT_TRUE(fillet_path(svg, ends)) << svg;
        const bool straight = gap(ends.start, c.contact1) < 1e-6 && gap(ends.end, c.contact2) < 1e-6;
        const bool crossed = gap(ends.start, c.contact2) < 1e-6 && gap(ends.end, c.contact1) < 1e-6;
        EXPECT_TRUE(straight || crossed) << "start (" << ends.start.x << ", " << ends.start.y << ") end ("
                                         << ends.end.x << ", " << ends.end.y << ")";
        EXPECT_NE(std::string::npos, svg.find(">base point<"));
        EXPECT_NE(std::string::npos, svg.find(">side point<"));
    }
}

TEST(Preview, FailedRunShowsItsMessage)
{
    const std::string svg = render("0 0 10 0\n0 0 0 10\nhn 5 5 6 6\n", 5);
    EXPECT_EQ(std::string::npos, svg.find("class=\"fillet\""));
    // >基準点が交点にありません。< and ｺｰﾅR が大きすぎます。< as UTF-8 bytes.
    EXPECT_NE(std::string::npos, svg.find(">\345\237\272\346\272\226\347\202\271\343\201\214\344\272\244\347\202\271\343\201\253\343\201\202\343\202\212\343\201\276\343\201\233\343\202\223\343\200\202<"));
    EXPECT_NE(std::string::npos, svg.find(">indicated point 1<"));

    // ｺｰﾅR が大きすぎます。 ｺｰﾅR≦2.499< (the radius that fits, as the record names it).
    const std::string tooLarge = render("ci 0 0 10\nci 15 0 10\nhn 7.5 6.6143783 7.5 4\n", 10);
    EXPECT_NE(std::string::npos, tooLarge.find("\357\275\272\357\275\260\357\276\205R \343\201\214\345\244\247\343\201\215\343\201\231\343\201\216\343\201\276\343\201\231\343\200\202 \357\275\272\357\275\260\357\276\205R\342\211\246" "2.499<"));
    EXPECT_NE(std::string::npos, tooLarge.find(">base point<"));
}

}  // namespace
