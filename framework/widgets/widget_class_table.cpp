/*
 * Holds the widget classes in one map by element name, filled by registration and read by lookup.
 */
#include "framework/widgets/widget_class_table.h"

#include <map>

namespace {
std::map<std::string, WidgetClass>& Table() {
    // Built on first use, so registering works even during static initialisation.
    static std::map<std::string, WidgetClass> table;
    return table;
}
}  // namespace

void RegisterWidgetClass(const std::string& element, const WidgetClass& widgetClass) {
    Table()[element] = widgetClass;
}

const WidgetClass* FindWidgetClass(const char* element) {
    if (!element) return nullptr;
    auto it = Table().find(element);
    // An entry without a make function counts as not registered, so callers can call make
    // unchecked.
    if (it == Table().end() || !it->second.make) return nullptr;
    return &it->second;
}
