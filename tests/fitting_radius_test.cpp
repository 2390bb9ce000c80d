// tests/fitting_radius_test.cpp: the radius that messages 1 and 6 name, on
// corners whose radius fails a radius test (tests/data/fitting_radii.h, with
// the exact interval of the radii that pass from tools/fitting_radii.py).
// Each corner is run as the host runs the tool, with its radius after "/R";
// a message that names a radius is run again with that text after "/R" and
// must then give the arc. Where the exact end has no hole next to it, the
// radius named lies within 0.1% of it, or two units of its last digit. Of
// the messages where some radius from R x 1e-6 to R x 1e6 fits, nine in ten
// at least name one. Every record written is kept for the comparison of the
// platforms.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/output.h"
#include "app/run.h"
#include "decimal/number.h"
#include "decimal/radius_text.h"
#include "tests/data/fitting_radii.h"
#include "tests/outcome_text.h"
#include "tests/tool_process.h"

namespace {

// The record of one run on records with "/R" and the radius text.
std::string run_with_radius(const TempDir& dir, const std::string& records, const std::string& radiusText)
{
    write_file(dir.file("jwc_temp.txt"), records);
    const std::string p = "/P" + dir.path();
    const std::string r = "/R" + radiusText;
    const char* const argv[] = {"fillet", p.c_str(), r.c_str(), nullptr};
    run(3, argv);
    return read_file(dir.file("jwc_temp.txt"));
}

// The radius text at the end of a message record of status, "" without one;
// false when the record is not that message at all.
bool named_radius(const std::string& record, StatusCode status, std::string& text)
{
    std::string head = format_message_record(status);
    text.clear();
    if (record == head) return true;
    head.resize(head.size() - 2);
    head += status == RadiusTooLarge ? " \xBA\xB0\xC5R\x81\x85" : " \xBA\xB0\xC5R\x81\x86";
    if (record.compare(0, head.size(), head) != 0 || record.size() < head.size() + 3) return false;
    if (record.compare(record.size() - 2, 2, "\r\n") != 0) return false;
    text = record.substr(head.size(), record.size() - head.size() - 2);
    return !text.empty() && text.size() <= radiusFieldSize;
}

// The unit of the last digit the rounding kept at x: the fourth significant
// digit, or the fifth decimal.
double unit_at(double x)
{
    ShortDecimal d = {};
    if (!short_decimal_toward(x, false, d)) return 0;
    return std::pow(10.0, d.exponent);
}

struct Counts {
    int corners = 0, named = 0, fits = 0, fitsNamed = 0, holeFree = 0;
    std::map<std::string, int> unnamed;  // why a message that some radius fits names none
};

TEST(FittingRadius, MessagesNameARadiusThatGivesTheArc)
{
    TempDir dir;
    std::string records;  // every record written, for the platforms' comparison
    std::map<std::string, Counts> byFamily;
    Counts all;
    for (const FittingCorner& c : fittingCorners) {
        SCOPED_TRACE(testing::Message() << c.what << ": " << c.records << "/R" << c.radius);
        const std::string first = run_with_radius(dir, c.records, c.radius);
        records += first;
        std::string text;
        ASSERT_TRUE(named_radius(first, c.status, text)) << first;
        Counts& family = byFamily[c.what];
        for (Counts* n : {&family, &all}) {
            ++n->corners;
            n->named += !text.empty();
            n->fits += c.arcWithin;
            n->fitsNamed += c.arcWithin && !text.empty();
        }
        if (text.empty()) {
            if (!c.arcWithin) continue;
            std::string why = "no arc at the radii tried";
            if (c.status == RadiusTooLarge && c.end < 1e-5) why = "the end below 0.00001";
            if (c.end >= 1e7) why = "the end at 10^7 or above";
            ++family.unnamed[why];
            ++all.unnamed[why];
            continue;
        }
        const double r = read_number(c.radius, c.radius + std::char_traits<char>::length(c.radius));
        const double x = read_back_short_decimal(text.data(), static_cast<int>(text.size()));
        // On the side the message names, and an arc when run with it.
        EXPECT_TRUE(c.status == RadiusTooLarge ? x < r : x > r) << text;
        const std::string again = run_with_radius(dir, c.records, text);
        records += again;
        EXPECT_EQ(0u, again.find("ci ")) << "/R" << text << ": " << again;
        if (c.holeFree) {
            for (Counts* n : {&family, &all}) ++n->holeFree;
            EXPECT_LE(std::fabs(x - c.end), std::fmax(1e-3 * c.end, 2 * unit_at(x) * (1 + 1e-12)))
                << text << " for the end " << c.end;
        }
    }
    record_outcome(records);
    for (const auto& [what, n] : byFamily) {
        std::printf("%s: %d messages, %d name a radius (%d where the end has no hole); %d of the %d where some "
                    "radius fits\n",
                    what.c_str(), n.corners, n.named, n.holeFree, n.fitsNamed, n.fits);
        for (const auto& [why, count] : n.unnamed) std::printf("    no radius named, %s: %d\n", why.c_str(), count);
    }
    ASSERT_GT(all.fits, 0);
    EXPECT_GE(all.fitsNamed, 0.9 * all.fits) << all.fitsNamed << " of " << all.fits;
}

// The radius named runs the construction again at the text's value, not at
// the end itself: two circles whose offset circles only touch at 2.5 (the
// interval's open end) get 2.499, and the same corner with an infinite
// radius, or with two lines, gets none.
TEST(FittingRadius, NamedOnlyWhereVerified)
{
    TempDir dir;
    const std::string arcs = "ci 0 0 10\nci 15 0 10\nhn 7.5 6.6143783 7.5 4\n";
    struct Case {
        const std::string& records;
        const char* radius;
        StatusCode status;
        const char* named;
    };
    const Case cases[] = {
        {arcs, "2.5", RadiusTooLarge, "2.499"},
        {arcs, "10", RadiusTooLarge, "2.499"},
        {arcs, "1e999", RadiusTooLarge, ""},
        {"ci 0 0 10\nci 25 0 10\nhn 10 0 12.5 3\n", "2", RadiusTooSmall, "2.501"},  // apart: 2.5 touches
        {"ci 0 0 10\nci 25 0 10\nhn 10 0 12.5 3\n", "0", RadiusTooSmall, "2.501"},
        // Concentric: no radius passes.
        {"ci 0 0 10\nci 0 0 5\nhn 10 0 7 1\n", "2", RadiusTooLarge, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << "/R" << c.radius);
        std::string text;
        const std::string record = run_with_radius(dir, c.records, c.radius);
        record_outcome(record);
        EXPECT_TRUE(named_radius(record, c.status, text)) << record;
        EXPECT_EQ(c.named, text);
    }
}

// The radius named, given to the built tool with the shipped batch file as
// fillet.bat passes it (/B, then /R with the text): the field stores the
// text whole, the run gives the arc, and a later run that reads the field
// gives the same arc.
TEST(FittingRadius, StoredWholeByTheBatchFile)
{
    TempDir dir;
    const std::string batch = dir.file("fillet.bat");
    const std::string sample = read_file(build_path(FILLET_SAMPLE_BATCH));
    ASSERT_FALSE(sample.empty());
    write_file(batch, sample);
    struct Corner {
        const char* records;
        const char* radius;
        StatusCode status;
    };
    const Corner corners[] = {
        {"ci 0 0 10\nci 15 0 10\nhn 7.5 6.6143783 7.5 4\n", "10", RadiusTooLarge},
        {"5 -20 5 20\nci 0 0 10\nhn 5 8.6602540 7 6\n", "3", RadiusTooLarge},
        {"ci 0 0 10\nci 25 0 10\nhn 10 0 12.5 3\n", "0.5", RadiusTooSmall},
        {"ci 0 0 10\nci 20.0024 0 10\nhn 10 0 10.0012 0.5\n", "0.0001", RadiusTooSmall},
    };
    for (const Corner& c : corners) {
        SCOPED_TRACE(c.records);
        const auto run_batch = [&](const std::vector<std::string>& more) {
            write_file(dir.file("jwc_temp.txt"), c.records);
            std::vector<std::string> args = {"/P" + dir.path(), "/B" + batch};
            args.insert(args.end(), more.begin(), more.end());
            const ToolResult r = run_tool(args, dir.path());
            EXPECT_EQ(0, r.exitStatus);
            const std::string outcome = read_file(dir.file("jwc_temp.txt"));
            record_outcome(outcome + read_file(batch));
            return outcome;
        };
        std::string text;
        ASSERT_TRUE(named_radius(run_batch({std::string("/R") + c.radius}), c.status, text));
        ASSERT_FALSE(text.empty());
        const std::string arc = run_batch({"/R" + text});
        EXPECT_EQ(0u, arc.find("ci ")) << arc;
        // Line 9 of the batch file holds the text from its 18th character, padded to seven.
        const std::string stored = read_file(batch);
        std::size_t line9 = 0;
        for (int i = 0; i < 8; ++i) line9 = stored.find('\n', line9) + 1;
        EXPECT_EQ(text + std::string(radiusFieldSize - text.size(), ' '), stored.substr(line9 + 17, radiusFieldSize));
        EXPECT_EQ(arc, run_batch({}));
    }
    write_file(batch, sample);
}

}  // namespace
