#pragma once

#include <string>
#include <utility>
#include <vector>

class QWidget;

// The area of the main window that holds the plug-in's panel.
namespace vamo::host {

// The plug-in's fields as the operator sees them: object name and text of every named line edit and
// combo box in the area.
std::vector<std::pair<std::string, std::string>> pluginFieldValues(const QWidget& area);

// Frees whatever the plug-in left in the area, and the objects it handed to deleteLater: called while
// its code is still loaded.
void freePanelArea(QWidget& area);

} // namespace vamo::host
