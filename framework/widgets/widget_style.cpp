/*
 * Defines the one style object that the widgets share.
 */
#include "framework/widgets/widget_style.h"

CWidgetStyle g_widgetStyle;
