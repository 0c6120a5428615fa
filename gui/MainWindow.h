/*
 * Declares the main window: a file path can be set from outside, closing the window saves its
 * geometry, and a private slot answers the logging button.
 */
#pragma once

#include <QMainWindow>
#include <QString>

class QLineEdit;
class QPushButton;
class QCloseEvent;

// The program's one window.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void setFilePath(QString path);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onDebugButtonClicked();

private:
    QPushButton* loggingButton = nullptr;
    QLineEdit* firmwarePathEdit = nullptr;
};
