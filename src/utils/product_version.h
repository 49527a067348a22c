#pragma once

#include <QString>

// The running program's product version, "X.Y.Z+B": the project version and the build number this
// build was configured with (the CMake cache variable KORDAL_BUILD_NUMBER, 0 unless set). Installed
// builds for the other platform carry the same text in the executable's version resource.
QString productVersionText();
