#pragma once

#include "models/planted_record.h"
#include "screens/planted_screen.h"

#include <QWidget>
