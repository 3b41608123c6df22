// A fresh folder per test under the build tree (KILN_TEST_SCRATCH), removed and made
// again when the test starts, plus small file helpers. Header only.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace testsupport {

class ScratchFolder {
public:
    ScratchFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::path(KILN_TEST_SCRATCH) / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    // The folder with a trailing '/'.
    std::string Path() const { return path_.string() + "/"; }
    std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

    // Writes a file (making its folders) and returns its path.
    std::filesystem::path Write(const std::string& rel, const std::string& bytes) const {
        const auto p = path_ / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        return p;
    }

private:
    std::filesystem::path path_;
};

inline std::string ReadFileBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
