// The curve editor window on a real X server (run in a session): the curve of an example filter's
// curve control, with leftward Extrapolation and rightward Relative Repeat, in a curve control that
// the window edits live. After every change of the window's undo list the demo writes the curve's
// points, one "x y" line each, to the points file and prints "points written"; at the start it
// prints where the middle point lies in the window's client area ("point 1 <x> <y>").
//
//   parvane_curve_editor_demo <filter> --points-file <path>
#include "Application/Actions/UndoRedoList.h"
#include "Application/Services/CurveDefinitionValue.h"
#include "Application/Editors/CurveEditorForm.h"
#include "Application/Services/ServicesHost.h"
#include "Application/Startup/LocalApplication.h"

#include "Controls/CurveEditor/CurveEditorControl.h"
#include "Controls/Form.h"
#include "Controls/Widgets/CurveControl.h"

#include "Zelk_Core/Exception.h"
#include "Zelk_Core/Strings.h"
#include "Zelk_UI_Qt/QtApplicationSetup.h"

#include "support/CurvePointsText.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

// The symmetrical points of the filter's curve control, read from the file's text.
PVNLib::CurveDefinition read_curve(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    const std::string content = text.str();
    const std::size_t begin = content.find("<CurveControl");
    const std::size_t end = content.find("</CurveControl>");
    if (begin == std::string::npos || end == std::string::npos)
        throw Zelk::StateError(L"The filter has no curve control.");
    std::vector<PVNLib::ControlPoint> points;
    for (const ParvaneTest::CurvePointText& read : ParvaneTest::read_curve_points_text(content))
    {
        PVNLib::ControlPoint p(read.type, read.x, read.y);
        if (p.get_type() == PVNLib::Symmetrical)
            p.set_symmetrical_handle({read.handle_x, read.handle_y}, true);
        points.push_back(p);
    }
    return PVNLib::CurveDefinition(points, 1, 4, false);
}

class Writer
{
public:
    Writer(Controls::CurveControl& control, std::string path) : m_control(control), m_path(std::move(path)) {}

    void on_change(const Zelk::Events::BaseEventArgs&) { write(); }

    void write()
    {
        const auto* value = dynamic_cast<const PVN::CurveDefinitionValue*>(m_control.get_curve());
        if (value == nullptr)
            return;
        {
            std::ofstream out(m_path + ".part");
            out.precision(17);
            for (const PVNLib::ControlPoint& point : value->get_definition().get_control_points())
                out << point.get_position().x << ' ' << point.get_position().y << '\n';
        }
        std::filesystem::rename(m_path + ".part", m_path);
        std::printf("points written\n");
        std::fflush(stdout);
    }

private:
    Controls::CurveControl& m_control;
    std::string m_path;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || std::string(argv[2]) != "--points-file")
    {
        std::fprintf(stderr, "usage: %s <filter> --points-file <path>\n", argv[0]);
        return 2;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 0);
    setenv("PARVANE_PREFIX", PARVANE_PROGRAM_DIR, 0);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Parvane"));
    Zelk::QtPlatform::apply_application_look(application);
    try
    {
        PVN::LocalApplication local(PVN::LocalApplication::Interface::none);
        Controls::Form owner(&local.get_environment(), Controls::FORM_CLOSABLE);
        auto* control = new Controls::CurveControl(&owner);
        control->set_curve(PVN::CurveDefinitionValue(read_curve(argv[1])));
        Writer writer(*control, argv[3]);
        writer.write();
        {
            PVN::CurveEditorForm editor(nullptr, PVN::ServicesHost::get(), PARVANE_WORKSPACE_MARKS_DIR);
            editor.get_undo_list().on_change().set_handler(
                Zelk::Events::make_invoke_adapter(&writer, &Writer::on_change));
            // The middle point in the client area: the curve area lies at (12, 48) in it.
            const Zelk::NativePoint at =
                editor.get_curve_editor().curve_to_view(read_curve(argv[1]).get_control_points()[1].get_position());
            std::printf("point 1 %d %d\n", static_cast<int>(12 + at.x), static_cast<int>(48 + at.y));
            std::fflush(stdout);
            const bool ok = editor.execute(*control);
            std::printf("closed %s\n", ok ? "ok" : "cancel");
            std::fflush(stdout);
            editor.get_undo_list().on_change().delete_handler();
            editor.release();
        }
        owner.release();
        local.release();
    }
    catch (const Zelk::Exception& error)
    {
        std::fprintf(stderr, "%s\n", Zelk::Strings::to_utf8(error.get_message()).c_str());
        return 1;
    }
    return 0;
}
