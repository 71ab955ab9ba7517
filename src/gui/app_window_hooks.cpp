#include "gui/app_window_hooks.h"

#include <QPointer>

#include "gui/main_window.h"

TProblemMap& StartupCollection() {
    static TProblemMap collection;
    return collection;
}

TStartupHooks MakeStartupHooks(TMainWindow& window) {
    TStartupHooks hooks;
    QPointer<TMainWindow> target(&window);
    hooks.m_showFile = [target](TStartupFile& file) {
        StartupCollection() = std::move(file.m_problems);
        if (!target) return;
        if (!file.m_title.empty()) target->setWindowTitle(QString::fromStdWString(file.m_title));
        const auto& collection = StartupCollection();
        if (!collection.empty()) target->SetPaintedProblem(collection.begin()->second.get());
        target->update();
    };
    return hooks;
}
