/*
 * Ties a widget to its window: construction only records the container, destruction takes the
 * widget out.
 */
#include "framework/widgets/widget.h"

#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_wnd.h"

CWidget::CWidget() : container(g_widgetManager ? g_widgetManager->GetMainWindow() : nullptr) {}

CWidget::~CWidget() {
    if (container) container->RemoveWidget(this);
}
