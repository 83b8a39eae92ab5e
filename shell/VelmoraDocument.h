#pragma once
// The document template: it builds the main window's controller from "Main", autosaves in place,
// and supports neither reading nor writing: both refuse with the error named "UnimplementedMethod"
// (thrown as DocumentError), whose reason names the refusing operation. Main thread only.

#include <QByteArray>
#include <QString>
#include <memory>
#include <stdexcept>
#include <vector>

class WindowController;

// A document error: a name that says which kind it is and a reason for the user.
class DocumentError : public std::runtime_error {
public:
    DocumentError(const QString& name, const QString& reason);
    const QString& name() const { return m_name; }
    const QString& reason() const { return m_reason; }

private:
    QString m_name;
    QString m_reason;
};

class VelmoraDocument {
public:
    VelmoraDocument() = default;
    ~VelmoraDocument();

    static bool autosavesInPlace() { return true; }

    void makeWindowControllers();
    const std::vector<std::unique_ptr<WindowController>>& windowControllers() const { return m_windowControllers; }

    // Both throw DocumentError("UnimplementedMethod", "<operation> is unimplemented"); error is
    // left as it was.
    QByteArray dataOfTypeError(const QString& typeName, QString* error);
    bool readFromDataOfTypeError(const QByteArray& data, const QString& typeName, QString* error);

private:
    void addWindowController(std::unique_ptr<WindowController> controller);

    std::vector<std::unique_ptr<WindowController>> m_windowControllers;
};
