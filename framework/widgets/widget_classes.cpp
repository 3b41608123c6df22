/*
 * Ties each element name to the C++ class behind it. MakeWidgetClass supplies the factory and the
 * attribute reader for each entry, and FindWidgetClass then returns them by name.
 */
#include "framework/widgets/widget_classes.h"

#include "framework/widgets/widget_button.h"
#include "framework/widgets/widget_check_box.h"
#include "framework/widgets/widget_class_table.h"
#include "framework/widgets/widget_edit_box.h"
#include "framework/widgets/widget_image.h"
#include "framework/widgets/widget_label.h"
#include "framework/widgets/widget_selection_list.h"
#include "framework/widgets/widget_slider.h"

void RegisterWindowFileWidgetClasses() {
    RegisterWidgetClass("button", MakeWidgetClass<CButtonWidget>());
    RegisterWidgetClass("edit", MakeWidgetClass<CEditBoxWidget>());
    RegisterWidgetClass("list", MakeWidgetClass<CSelectionListWidget>());
    RegisterWidgetClass("label", MakeWidgetClass<CLabelWidget>());
    // The argument sets idsMayRepeat, which the other six entries leave false.
    RegisterWidgetClass("image", MakeWidgetClass<CImageWidget>(true));
    RegisterWidgetClass("slider", MakeWidgetClass<CSliderWidget>());
    RegisterWidgetClass("checkbox", MakeWidgetClass<CCheckBoxWidget>());
}
