#pragma once

#include <QString>
#include <QtTest>

#include <type_traits>

// Every test process runs with its own settings store, runtime directory and
// working directory, all in a temporary folder removed at exit, so no test
// touches the real settings or leaves "operations.log" behind.
namespace testenv {

// Call first thing in main, before the application object exists.
void isolate();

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
