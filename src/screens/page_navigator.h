#pragma once

#include <QWidget>

#include <functional>

// Puts full pages on the shell's page stack: `push` takes the page and shows it on top; `pop` takes it
// off again, deletes it later and shows the page under it.
struct PageNavigator {
    std::function<void(QWidget *page)> push{};
    std::function<void(QWidget *page)> pop{};
};
