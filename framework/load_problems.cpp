/*
 * Collects the problems reported while a gathering is open and shows them in one box. Open
 * gatherings form a linked stack through outer_, headed by g_current; the constructor pushes, the
 * destructor unlinks and then shows. ReportLoadProblem hands each problem to the head, or shows it
 * at once when the stack is empty.
 */
#include "framework/load_problems.h"

#include <utility>

namespace {

CLoadProblems* g_current = nullptr;

// Error is the gravest, then Warning, then Information.
platform::BoxIcon Graver(platform::BoxIcon a, platform::BoxIcon b) { return int(a) < int(b) ? a : b; }

}  // namespace

CLoadProblems::CLoadProblems(std::string fileName) : file_(std::move(fileName)), outer_(g_current) {
    g_current = this;
}

CLoadProblems::~CLoadProblems() {
    // Unlinked wherever it stands, should gatherings end out of order.
    for (CLoadProblems** link = &g_current; *link; link = &(*link)->outer_)
        if (*link == this) {
            *link = outer_;
            break;
        }
    // Shown after unlinking, so a problem reported meanwhile does not land in this dying
    // gathering.
    Show();
}

CLoadProblems* CLoadProblems::Current() { return g_current; }

void CLoadProblems::Add(const char* caption, const std::string& text, platform::BoxIcon icon) {
    if (listed_.size() < kListed) listed_.push_back({caption ? caption : "", text, icon});
    // The first problem replaces the icon outright, since Show resets the count but leaves the old
    // icon. Unlisted problems still count: an eleventh that is an Error turns a box of Warnings
    // into an Error box.
    icon_ = count_ == 0 ? icon : Graver(icon_, icon);
    ++count_;
}

std::string ListedProblems(const std::vector<std::string>& problems) {
    std::string text;
    // Every line begins with its break, so the result can directly follow a heading; no problems
    // give an empty text.
    for (size_t i = 0; i < problems.size() && i < CLoadProblems::kListed; ++i) text += "\n" + problems[i];
    if (problems.size() > CLoadProblems::kListed)
        text += "\n... and " + std::to_string(problems.size() - CLoadProblems::kListed) + " more.";
    return text;
}

void CLoadProblems::Show() {
    if (count_ == 0) return;
    if (count_ == 1) {
        const Problem& only = listed_.front();
        platform::ShowMessageBox(only.caption.c_str(), only.text.c_str(), only.icon);
    } else {
        std::string text = file_ + ": " + std::to_string(count_) + " problems.";
        for (const Problem& p : listed_) text += "\n" + p.caption + ": " + p.text;
        if (count_ > listed_.size()) text += "\n... and " + std::to_string(count_ - listed_.size()) + " more.";
        const std::string caption = "Problems in " + file_;
        platform::ShowMessageBox(caption.c_str(), text.c_str(), icon_);
    }
    listed_.clear();
    count_ = 0;
}

void ReportLoadProblem(const char* caption, const std::string& text, platform::BoxIcon icon) {
    if (g_current) {
        g_current->Add(caption, text, icon);
        return;
    }
    platform::ShowMessageBox(caption ? caption : "", text.c_str(), icon);
}
