#pragma once

#include "app/kordal_main_app.h"

#include <QCoroTask>

#include <functional>
#include <memory>

// The settings page on a started shell, loaded with its fixed addresses known, on the given tab. What
// `prepare` stores after the world's reset is there when the shell starts.
QCoro::Task<std::unique_ptr<KordalMainApp>> loadedSettingsPage(int tab,
                                                               std::function<QCoro::Task<>()> prepare = {});
