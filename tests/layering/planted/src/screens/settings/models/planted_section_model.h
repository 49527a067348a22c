#pragma once

#include <qpushbutton.h>
