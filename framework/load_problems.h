// One message box per loaded file.
//
// While a file loads, every problem its loader reports, and every problem reported
// by what the loader calls (an item's reading of its cell text, a picture or an
// effect that cannot be found), is gathered; when the file is done, one box tells
// them: the file, the first ten problems and how many more. Outside a gathering a
// problem is shown at once in a box of its own.
//
//     CLoadProblems problems("level\\007.xml");              // the loader, around its work
//     ReportLoadProblem("Not valid cell for QR", "x=3-9");   // anyone below it
//
// A problem gathered alone is shown as it would be on its own (its caption and its
// text). A gathering opened while another one is open gathers for its own file.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/system.h"

class CLoadProblems {
public:
    // Problems beyond this many are only counted.
    static constexpr size_t kListed = 10;

    explicit CLoadProblems(std::string fileName);
    // Shows what is still gathered.
    ~CLoadProblems();
    CLoadProblems(const CLoadProblems&) = delete;
    CLoadProblems& operator=(const CLoadProblems&) = delete;

    // Shows the box of the problems gathered so far (nothing when there are none)
    // and gathers anew.
    void Show();
    // Problems gathered since the last box.
    size_t Count() const { return count_; }

    // The gathering that takes problems now: the one opened last. Null when none is.
    static CLoadProblems* Current();

private:
    struct Problem {
        std::string caption;
        std::string text;
        platform::BoxIcon icon;
    };
    friend void ReportLoadProblem(const char* caption, const std::string& text, platform::BoxIcon icon);
    void Add(const char* caption, const std::string& text, platform::BoxIcon icon);

    std::string file_;
    std::vector<Problem> listed_;  // the first kListed
    size_t count_ = 0;
    platform::BoxIcon icon_ = platform::BoxIcon::Information;  // the gravest so far
    CLoadProblems* outer_;
};

// The lines of a box that lists a file's problems itself: each of the first
// CLoadProblems::kListed on a line of its own, then how many more there are.
std::string ListedProblems(const std::vector<std::string>& problems);

// A problem found while loading: its caption names the problem, its text what is
// wrong with it. Gathered by the current CLoadProblems, else shown at once.
void ReportLoadProblem(const char* caption, const std::string& text,
                       platform::BoxIcon icon = platform::BoxIcon::Error);
