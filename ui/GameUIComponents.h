// Registers the game's UI components with the component registry, so panel layouts can name
// them: UIMgr, UIBasePanel (with the settings every layout gives: Managed, Popup, NotClear,
// UIType, ShowOption, Depth, ZThickness), ToastMessagePanel and IndicatorSpinner. The widget
// toolkit's components are registered by dv::RegisterUIComponents(), which must run first so
// that the panel classes can build on its types. The launcher and the tests call both once.
//
// Enumerations are numbers in template data: UIType System 1, Default 2, Free 4; ShowOption
// Next 0, Immediately 1, Ignore 2.
#pragma once

void RegisterGameUIComponents();
