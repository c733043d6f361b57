/*
 * Keeps per-mode pane pointers in the maps passed in, keyed by the current mode or a given one, on
 * one function-local static registry.
 */
#include "shell/PaneRegistry.h"

void CPaneRegistry::setPane(PaneMap& map, QWidget* window)
{
    map[m_currentMode] = window;
}

QWidget* CPaneRegistry::getPane(const PaneMap& map) const
{
    return getPaneForMode(map, m_currentMode);
}

QWidget* CPaneRegistry::getPaneForMode(const PaneMap& map, int mode)
{
    const auto it = map.find(mode);
    // QPointer::data yields null once the widget has been destroyed.
    return it == map.end() ? nullptr : it->second.data();
}

CPaneRegistry& paneRegistry()
{
    static CPaneRegistry registry;
    return registry;
}
