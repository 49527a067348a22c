#pragma once

#include <QTest>

#include <functional>

// One area's test units share an executable; each unit registers itself under its file's name
// (tst_<unit>.cpp gives "<unit>") and runs alone, in a process of its own, as `tst_<area> <unit>
// [QtTest options]`. The run is set up once by main() in test_main.cpp: headless unless the caller
// chose a platform, fixed 96 DPI so font measurements agree everywhere, and a temporary HOME so
// nothing touches the user's files; the translation subsystem's peers point at a closed loopback port.
using TestUnitRun = std::function<int(int argc, char *argv[])>;
bool registerTestUnit(const char *sourceFile, TestUnitRun run);

#define KORDAL_TEST_MAIN(TestObject)                                                                         \
    namespace {                                                                                              \
    const bool TestObject##Registered = registerTestUnit(__FILE__, [](int argc, char *argv[]) {              \
        TestObject test;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&test, argc, argv);                                                              \
    });                                                                                                      \
    }
