// exchange/file_io_test.cpp: the replacement's outline on this platform's own
// steps, with a step refused that a test cannot make the system refuse
// everywhere (the rename).
#include "exchange/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "exchange/file_io_detail.h"
#include "tests/tool_process.h"

namespace {

namespace fs = std::filesystem;
using file_io_detail::Created;
using file_io_detail::Found;
using file_io_detail::ReplaceSteps;

// The platform's steps, but every rename refused, as over a mount point or
// by a directory whose rules refuse it.
class RenameRefused final : public ReplaceSteps {
public:
    Found open_target(const char* path) override { return steps_->open_target(path); }
    bool must_stay_in_place() override { return steps_->must_stay_in_place(); }
    Created create_new(bool replacing) override { return steps_->create_new(replacing); }
    bool write_new(const char* bytes, std::size_t size) override { return steps_->write_new(bytes, size); }
    bool carry_over() override { return steps_->carry_over(); }
    bool close_new() override { return steps_->close_new(); }
    bool run_ending() override { return steps_->run_ending(); }
    bool rename_new() override { return false; }
    void remove_new() override { steps_->remove_new(); }
    bool create_target() override { return steps_->create_target(); }
    bool rewrite_in_place(const char* bytes, std::size_t size) override
    {
        return steps_->rewrite_in_place(bytes, size);
    }

private:
    std::unique_ptr<ReplaceSteps> steps_ = file_io_detail::platform_steps();
};

// The rename refused: an existing file is cut and written where it is, and
// a missing one made there, the new file gone from beside it in both cases.
TEST(FileIo, RenameRefusedWritesInPlace)
{
    const std::string outcome = "heJWC_TEMP.TXT can't open\r\n";
    for (const bool present : {true, false}) {
        SCOPED_TRACE(present ? "the file there" : "no file there");
        TempDir dir;
        const std::string path = dir.file("jwc_temp.txt");
        if (present) write_file(path, "hn 0 0 3 4\r\n0 0 10 0\r\n0 0 0 10\r\n");
        RenameRefused steps;
        EXPECT_TRUE(file_io_detail::replace_with(steps, path.c_str(), outcome.data(), outcome.size()));
        EXPECT_EQ(outcome, read_file(path));
        for (const auto& e : fs::directory_iterator(dir.path()))
            EXPECT_EQ("jwc_temp.txt", e.path().filename().string()) << "left beside it";
    }
}

}  // namespace
