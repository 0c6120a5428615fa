#pragma once

#include <QString>
#include <QtTest>

// Every test process runs with its own settings store, runtime directory and
// working directory, all in a temporary folder removed at exit, so no test
// touches the real settings or leaves "operations.log" behind.
namespace testenv {

// Call first thing in main, before the application object exists.
void isolate();

// The private folder of this process (the working directory at start).
QString privateDir();

} // namespace testenv

// QTEST_MAIN with the isolation above and the offscreen platform.
#define CORVANE_TEST_MAIN(TestObject)                                                   \
    int main(int argc, char** argv)                                                     \
    {                                                                                   \
        testenv::isolate();                                                             \
        QApplication app(argc, argv);                                                   \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                        \
        TestObject tc;                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                      \
        return QTest::qExec(&tc, argc, argv);                                           \
    }

// The same for tests that need no widgets.
#define CORVANE_TEST_MAIN_CORE(TestObject)                                              \
    int main(int argc, char** argv)                                                     \
    {                                                                                   \
        testenv::isolate();                                                             \
        QCoreApplication app(argc, argv);                                               \
        TestObject tc;                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                      \
        return QTest::qExec(&tc, argc, argv);                                           \
    }
