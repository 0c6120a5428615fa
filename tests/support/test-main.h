#pragma once

#include <QString>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <type_traits>

// Every test process runs with its own settings store, runtime directory and
// working directory, all in a temporary folder removed at exit, so no test
// touches the real settings or leaves "operations.log" behind.
namespace testenv {

// The isolation itself; isolate() below is what a main calls.
void isolateProcess();

// A test registered to run inside tools/rig builds a real window or sockets
// that send. Started by hand outside the rig, it would broadcast on the
// host's network: it stops before anything is built.
inline void refuseOutsideRig()
{
#ifdef CORVANE_TEST_NEEDS_RIG
    if (qEnvironmentVariableIsEmpty("CORVANE_RIG_CONTROL")) {
        std::fprintf(stderr, "This test sends on the network: run it through ctest, which starts it inside "
                             "tools/rig.\n");
        std::exit(2);
    }
#endif
}

// Call first thing in main, before the application object exists.
inline void isolate()
{
    refuseOutsideRig();
    isolateProcess();
}

// The private folder of this process (the working directory at start).
QString privateDir();

// The body of every test program's main: the isolation above first, then the
// application object (QApplication for tests with widgets, at 96 dpi so that
// sizes and pictures do not follow the screen; QCoreApplication for the
// others), then the test object's slots. `mainSource` is the test's own file,
// where QFINDTESTDATA starts looking.
template <class Application, class TestObject>
int runTests(int argc, char** argv, const char* mainSource)
{
    isolate();
    Application app(argc, argv);
    if (!std::is_same_v<Application, QCoreApplication>)
        Application::setAttribute(Qt::AA_Use96Dpi, true);
    TestObject tc;
#ifdef QT_TESTCASE_BUILDDIR
    QTest::setMainSourcePath(mainSource, QT_TESTCASE_BUILDDIR);
#else
    QTest::setMainSourcePath(mainSource);
#endif
    return QTest::qExec(&tc, argc, argv);
}

} // namespace testenv

// QTEST_MAIN with the isolation above and the offscreen platform.
#define CORVANE_TEST_MAIN(TestObject)                                                   \
    int main(int argc, char** argv)                                                     \
    {                                                                                   \
        return testenv::runTests<QApplication, TestObject>(argc, argv, __FILE__);      \
    }

// The same for tests that need no widgets.
#define CORVANE_TEST_MAIN_CORE(TestObject)                                              \
    int main(int argc, char** argv)                                                     \
    {                                                                                   \
        return testenv::runTests<QCoreApplication, TestObject>(argc, argv, __FILE__);  \
    }
