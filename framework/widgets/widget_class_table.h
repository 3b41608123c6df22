// The table from a window file's element name to the widget class it creates.
//
// The widget classes register themselves here before the first window file loads;
// an element whose name is not registered is skipped by the loader. Registering a
// name again replaces its entry. Main thread only.
#pragma once

#include <memory>
#include <string>

class CWidget;
class TiXmlElement;

struct WidgetClass {
    // Makes an empty widget of the class.
    std::unique_ptr<CWidget> (*make)() = nullptr;
    // Reads the class's own attributes, after the common ones (x, y, id, w, h, z) are
    // in the widget. False (a required attribute missing or not a number, a texture
    // or font not found) fails the whole window.
    bool (*readAttributes)(CWidget& widget, const TiXmlElement& element) = nullptr;
    // Widgets of this class may share their id with other widgets of the window.
    bool idsMayRepeat = false;
};

void RegisterWidgetClass(const std::string& element, const WidgetClass& widgetClass);
// The class registered under the element name, or null.
const WidgetClass* FindWidgetClass(const char* element);

// The entry of a widget class W that has a default constructor and a
// bool ReadAttributes(const TiXmlElement&).
template <class W>
WidgetClass MakeWidgetClass(bool idsMayRepeat = false) {
    WidgetClass c;
    c.make = []() -> std::unique_ptr<CWidget> { return std::make_unique<W>(); };
    c.readAttributes = [](CWidget& widget, const TiXmlElement& element) {
        return static_cast<W&>(widget).ReadAttributes(element);
    };
    c.idsMayRepeat = idsMayRepeat;
    return c;
}
