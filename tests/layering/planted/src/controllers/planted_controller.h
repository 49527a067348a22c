#pragma once

#include <QLabel>
#include <QObject>
