/*
 * Checks the welcome card, the slide's layout, pen and laser input, translations and the monitor
 * list. Plain calculations are called directly, while layout is checked by running frames of the
 * app in a rig and finding what was drawn in the central panel by its colour, so a changed colour
 * in the UI breaks these lookups. The pen tests skip the GUI: they pass pointer states straight to
 * the canvas input, which keeps the drag in the app and the strokes in its controller. One test
 * then goes the whole way from mouse state to stored stroke, and it needs the document opened and
 * a page delivered before the pointer can hit the slide.
 */
#include <gtest/gtest.h>

#include "draw_probe.h"
#include "ui/monitors.h"
#include "ui/pen_input.h"
#include "ui/slide_view.h"
#include "ui/translate.h"
#include "ui/widgets.h"
#include "ui_rig.h"

namespace pralune::test {
namespace {

using ui::CanvasPointer;
using ui::ScreenPoint;
using ui::SlideRect;

// With `open` false the width is the available one up to 520; with it true the width is held
// between 220 and 360, so 200 available still gives 220, wider than the space.
TEST(WelcomeCard, ColumnWidth) {
    const struct {
        float available;
        bool open;
        float width;
    } cases[] = {{600, false, 520}, {600, true, 360}, {200, false, 200}, {200, true, 220}, {300, true, 300}};
    for (const auto& c : cases) EXPECT_EQ(ui::welcome_card_width(c.available, c.open), c.width);
}

// Whole seconds and zero keep their decimal, and 1440 ms shows as 1.4.
TEST(WelcomeCard, LoadingTimeAlwaysHasOneDecimal) {
    EXPECT_EQ(ui::loading_time_text(std::chrono::seconds(2)), "Tempo 2.0s");
    EXPECT_EQ(ui::loading_time_text(std::chrono::milliseconds(1440)), "Tempo 1.4s");
    EXPECT_EQ(ui::loading_time_text(std::chrono::nanoseconds(0)), "Tempo 0.0s");
}

TEST(WelcomeCard, LoadErrorHintNamesThisSystemsLibraries) {
    EXPECT_EQ(ui::load_error_hint(), "Verifique as bibliotecas libc6 e libgcc-s1, PDFium e permissoes da pasta TEMP.");
}

TEST(WelcomeCard, OpenButtonTextIsOpaqueWhite) {
    AppRig rig;
    rig.create();
    rig.frame(10ms);
    // The lookup is by exact colour, alpha included, so a translucent white would not count; the
    // second check rules out the shared button text colour anywhere in the panel.
    EXPECT_TRUE(drawn_in("##central_panel", ui::rgba(255, 255, 255, 255)));
    EXPECT_FALSE(drawn_in("##central_panel", ui::BUTTON_TEXT));
}

TEST(WelcomeCard, ErrorTextsAreCentredInTheCard) {
    AppRig rig;
    ui::App& app = rig.create();
    // A path together with a status text, and no document delivered, is what brings up the error
    // texts here.
    app.controller.current_path = "/tmp/a.pdf";
    app.controller.status = "PDFium could not load the document";
    rig.frame(10ms);
    rig.frame(20ms);
    const auto card = drawn_in("##central_panel", ui::rgba(18, 25, 30, 255));
    const auto status = drawn_in("##central_panel", ui::rgba(196, 65, 73, 255));
    const auto small_lines = drawn_in("##central_panel", ui::rgba(160, 176, 174, 255));  // "Arquivo:", the hint
    ASSERT_TRUE(card && status && small_lines);
    // Four pixels of tolerance, since the boxes compared are those of the drawn content and not of
    // the layout.
    EXPECT_NEAR(status->centre_x(), card->centre_x(), 4.0f);
    EXPECT_NEAR(small_lines->centre_x(), card->centre_x(), 4.0f);

    // A text wider than the column wraps, and stays inside the card.
    app.controller.status = std::string(40, 'x') + " " + std::string(40, 'y') + " " + std::string(40, 'z');
    rig.frame(30ms);
    const auto wrapped = drawn_in("##central_panel", ui::rgba(196, 65, 73, 255));
    ASSERT_TRUE(wrapped);
    // One row would be about one text line high; more than two line heights means that the three
    // long words took at least a third row.
    EXPECT_GT(wrapped->max.y - wrapped->min.y, 2 * ImGui::GetTextLineHeight());
    EXPECT_NEAR(wrapped->centre_x(), card->centre_x(), 4.0f);
}

// The minimum width may widen the box but must not move its content: the content's offset from the
// corner stays 12 across and 8 down for each width.
TEST(FramedBox, ContentStartsAtTheTopMarginWhateverTheMinimumWidth) {
    HeadlessGui gui;
    for (float min_width : {0.0f, 84.0f, 600.0f}) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(800, 400));
        ImGui::Begin("box_probe");
        ui::FramedBox box(ui::BoxStyle{ui::Margins{12, 12, 8, 8}, 7.0f, ui::rgba(18, 25, 30, 255), std::nullopt, min_width});
        ImGui::Dummy(ImVec2(30, 20));
        // Read before the box ends: ImGui reports the rectangle of the last item, which is the
        // dummy here and the whole box after end().
        const ImVec2 content = ImGui::GetItemRectMin();
        box.end();
        const ImVec2 min = ImGui::GetItemRectMin(), size = ImGui::GetItemRectSize();
        ImGui::End();
        ImGui::Render();
        EXPECT_EQ(content.y - min.y, 8.0f) << min_width;
        EXPECT_EQ(content.x - min.x, 12.0f) << min_width;
        EXPECT_EQ(size.y, 8 + 20 + 8.0f) << min_width;
        // The minimum applies to the content, with the margins added outside it: 0 gives 12 + 30 +
        // 12 = 54, 84 gives 108 and 600 gives 624.
        EXPECT_EQ(size.x, 12 + std::max(30.0f, min_width) + 12) << min_width;
    }
}

// The page's picture has to be delivered after the document is opened, and frames have to run
// after that, before there is a picture to measure.
TEST(SlideView, FramesKeepTheirMarginsInsideTheCentralPanel) {
    AppRig rig;
    rig.create({"pralune", "--pdf", rig.pdf("deck.pdf")});
    rig.deliver_open(2);
    rig.frame(10ms);
    rig.deliver_page(0, 0, 400, 300);
    rig.frame(20ms);
    rig.frame(30ms);
    const ImGuiWindow* central = ImGui::FindWindowByName("##central_panel");
    ASSERT_TRUE(central);
    const auto heading = drawn_in("##central_panel", ui::rgba(18, 25, 30, 255));
    const auto badge = drawn_in("##central_panel", ui::rgba(31, 119, 130, 255));
    const auto frame = drawn_in("##central_panel", ui::rgba(7, 10, 12, 255));
    const auto picture = drawn_in("##central_panel", ui::rgba(255, 255, 255, 255), frame);
    ASSERT_TRUE(heading && badge && frame && picture);
    // The row's first items stand on the heading frame's top margin.
    EXPECT_NEAR(badge->min.y - heading->min.y, 8.0f, 0.5f);
    // The slide frame ends at the panel's own margin, and the picture is centred inside it.
    const float content_bottom = central->Pos.y + central->Size.y - ImGui::GetStyle().WindowPadding.y;
    // The half pixel added and the half pixel of tolerance together accept a drawn edge from one
    // pixel above the content's bottom up to the bottom itself.
    EXPECT_NEAR(frame->max.y + 0.5f, content_bottom, 0.5f);
    // The gap above the picture equals the gap below it, which is what centred means here whatever
    // size the picture was fitted to.
    EXPECT_NEAR(picture->min.y - frame->min.y, frame->max.y - picture->max.y, 0.5f);
}

TEST(SlideFit, KeepsTheAspectRatio) {
    // The smaller of the two scales is used: 800 / 1920 is less than 800 / 1080, so the width
    // fills the box and the height is 1080 * 800 / 1920 = 450.
    const ImVec2 wide = ui::fit_size(1920, 1080, ImVec2(800, 800));
    EXPECT_FLOAT_EQ(wide.x, 800);
    EXPECT_FLOAT_EQ(wide.y, 450);
    // The scales are 8 and 2, so the picture is enlarged twice: a small page grows to fill the
    // box.
    const ImVec2 tall = ui::fit_size(100, 200, ImVec2(800, 400));
    EXPECT_FLOAT_EQ(tall.x, 200);
    EXPECT_FLOAT_EQ(tall.y, 400);
    // A box without width gives a picture without width.
    const ImVec2 none = ui::fit_size(100, 200, ImVec2(0, 400));
    EXPECT_EQ(none.x, 0);
}

TEST(SlidePoints, NormalisedUnclampedAndNeverFromAnEmptyRectangle) {
    const SlideRect r{100, 50, 200, 100};
    // (150 - 100) / 200 = 0.25 and (100 - 50) / 100 = 0.5.
    auto p = ui::normalise_point({150, 100}, r);
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(p->x, 0.25f);
    EXPECT_FLOAT_EQ(p->y, 0.5f);
    // Left of and below the rectangle: -50 / 200 = -0.25 and 150 / 100 = 1.5, with no clamping to
    // 0..1.
    p = ui::normalise_point({50, 200}, r);
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(p->x, -0.25f);
    EXPECT_FLOAT_EQ(p->y, 1.5f);
    // A side of zero would be a division by zero, so no point comes back and callers must check
    // for that.
    EXPECT_FALSE(ui::normalise_point({1, 1}, SlideRect{0, 0, 0, 100}));
    EXPECT_FALSE(ui::normalise_point({1, 1}, SlideRect{0, 0, 100, 0}));
    const auto back = ui::to_screen(SlidePoint{0.25f, 0.5f}, r);
    EXPECT_FLOAT_EQ(back.x, 150);
    EXPECT_FLOAT_EQ(back.y, 100);
}

// Drives the canvas input one step at a time with made-up pointer states. The rectangle is 100 by
// 50 at the origin, so a pointer at (50, 25) is the slide point (0.5, 0.5).
class Pen : public ::testing::Test {
protected:
    AppRig rig;
    // Points to the app that the rig made, so it is valid only as long as the rig.
    ui::App* app = nullptr;
    SlideRect rect{0, 0, 100, 50};
    void SetUp() override { app = &rig.create(); }
    Controller& c() { return app->controller; }
    // Stands for one frame of the canvas. The page is an argument of its own and is not read from
    // the controller, so a test can set the two separately.
    void step(CanvasPointer p, std::uint64_t page, bool pen = true, bool laser = true) {
        ui::apply_canvas_input(c(), app->pen_drag, page, rect, p, pen, laser);
    }
    // The hover position is set as well, because the laser follows the hover and the pen follows
    // the drag.
    static CanvasPointer drag(float x, float y) {
        CanvasPointer p;
        p.dragging = true;
        p.drag_position = ScreenPoint{x, y};
        p.hover_position = ScreenPoint{x, y};
        return p;
    }
    // Carries no position, so a release ends the stroke without adding a point, and the laser has
    // nothing to follow.
    static CanvasPointer release() {
        CanvasPointer p;
        p.drag_released = true;
        return p;
    }
};

TEST_F(Pen, DragMakesOneStrokeOfThePage) {
    step(drag(10, 10), 0);
    step(drag(50, 25), 0);
    step(drag(150, 60), 0);  // outside the slide: kept, unclamped
    EXPECT_EQ(c().current_stroke.size(), 3u);
    // The release moves the points from the current stroke to the strokes of page 0 and clears the
    // drag.
    step(release(), 0);
    EXPECT_TRUE(c().current_stroke.empty());
    ASSERT_EQ(c().strokes[0].size(), 1u);
    const auto& pts = c().strokes[0][0].points;
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_FLOAT_EQ(pts[1].x, 0.5f);
    EXPECT_FLOAT_EQ(pts[1].y, 0.5f);
    EXPECT_FLOAT_EQ(pts[2].x, 1.5f);
    EXPECT_FALSE(app->pen_drag);
}

// The press alone gives the only point, and a stroke that short is kept, so code that draws
// strokes has to cope with a single point.
TEST_F(Pen, ClickWithoutMovingStoresAOnePointStroke) {
    step(drag(10, 10), 0);
    step(release(), 0);
    ASSERT_EQ(c().strokes[0].size(), 1u);
    EXPECT_EQ(c().strokes[0][0].points.size(), 1u);
}

TEST_F(Pen, PenOffRecordsNothingAndTheLaserFollowsTheHover) {
    // Pen off and laser on: the same drag adds no point but puts the laser at 10 / 100 = 0.1.
    step(drag(10, 10), 0, false, true);
    ASSERT_TRUE(c().laser);
    EXPECT_FLOAT_EQ(c().laser->x, 0.1f);
    step(release(), 0, false, true);
    EXPECT_TRUE(c().current_stroke.empty());
    EXPECT_TRUE(c().strokes.empty());
    step(CanvasPointer{}, 0, false, true);  // pointer left the slide
    EXPECT_FALSE(c().laser);
    step(drag(10, 10), 0, false, false);  // laser off
    EXPECT_FALSE(c().laser);
}

// No slide point can be made from this rectangle, so the drag stays without points, and the
// release must not store an empty stroke.
TEST_F(Pen, ZeroSizedRectangleGivesNoPointsAndNoLaser) {
    rect = SlideRect{5, 5, 0, 0};
    step(drag(10, 10), 0);
    EXPECT_TRUE(c().current_stroke.empty());
    EXPECT_FALSE(c().laser);
    step(release(), 0);
    EXPECT_TRUE(c().strokes.empty());
}

TEST_F(Pen, PageChangeDuringADragEndsItWithThePageItBeganOn) {
    c().page_count = 5;
    step(drag(10, 10), 0);
    step(drag(20, 10), 0);
    c().current_page = 1;  // a key press moved on while the button is still held
    // The button is still held (true), but the drag began on page 0 and the current page is now 1,
    // so the stroke is closed and stored under page 0.
    ui::settle_pen_drag(c(), app->pen_drag, true);
    ASSERT_EQ(c().strokes[0].size(), 1u);
    EXPECT_EQ(c().strokes[0][0].points.size(), 2u);
    EXPECT_TRUE(c().current_stroke.empty());
    step(drag(30, 10), 1);  // the rest of that drag draws nothing on the new page
    step(release(), 1);
    EXPECT_FALSE(c().strokes.contains(1));
    EXPECT_FALSE(app->pen_drag);
}

TEST_F(Pen, ReleaseUnseenByTheCanvasStillEndsTheStroke) {
    step(drag(10, 10), 0);
    // The last argument says that the button is up, which ends the drag although no release was
    // passed to the canvas.
    ui::settle_pen_drag(c(), app->pen_drag, false);
    ASSERT_EQ(c().strokes[0].size(), 1u);
    EXPECT_FALSE(app->pen_drag);
}

TEST(SlideCanvas, DragThroughTheGuiAddsPointsOfTheSlide) {
    AppRig rig;
    ui::App& app = rig.create({"pralune", "--pdf", rig.pdf("deck.pdf")});
    app.preferences.pen_enabled = true;
    rig.deliver_open(2);
    rig.frame(10ms);
    rig.deliver_page(0, 0, 400, 300);
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = ImVec2(634, 450);  // over the slide
    // Frames with the button up come first, so that the slide is laid out under the pointer; the
    // laser check below shows that the pointer is on it before the press.
    for (int i = 0; i < 3; ++i) rig.frame(20ms + i * 10ms);
    ASSERT_TRUE(app.controller.laser);
    io.MouseDown[0] = true;
    rig.frame(60ms);
    io.MousePos = ImVec2(660, 470);
    rig.frame(70ms);
    // One point from the frame of the press and one from the frame of the move.
    EXPECT_EQ(app.controller.current_stroke.size(), 2u);
    io.MouseDown[0] = false;
    rig.frame(80ms);
    ASSERT_EQ(app.controller.strokes[0].size(), 1u);
    const auto& pts = app.controller.strokes[0][0].points;
    EXPECT_GT(pts[1].x, pts[0].x);
    EXPECT_GT(pts[1].y, pts[0].y);
    // Both pointer positions were over the slide, so here the unclamped points must lie strictly
    // between 0 and 1.
    for (const auto& p : pts) {
        EXPECT_GT(p.x, 0.0f);
        EXPECT_LT(p.x, 1.0f);
    }
}

TEST(Translate, TableLookupsAndUnknownKeys) {
    using ui::Language;
    EXPECT_EQ(ui::translate(Language::Portuguese, "audience_view"), "Visão da Platéia");
    EXPECT_EQ(ui::translate(Language::Portuguese, "current_slide"), "Slide Atual");
    EXPECT_EQ(ui::translate(Language::Spanish, "audience_view"), "Vista de la Audiencia");
    EXPECT_EQ(ui::translate(Language::English, "audience_view"), "Audience View");
    EXPECT_EQ(ui::translate(Language::English, "btn_page"), "Page");
    EXPECT_EQ(ui::translate(Language::Spanish, "btn_page"), "Página");
    EXPECT_EQ(ui::translate(Language::Portuguese, "menu_load_pdf"), "\U0001F4C2 Carregar PDF");
    // A key that is not in the table comes back as it is. The match is exact: a capital letter or
    // a trailing space makes a key unknown.
    EXPECT_EQ(ui::translate(Language::English, "Audience_view"), "Audience_view");
    EXPECT_EQ(ui::translate(Language::English, "audience_view "), "audience_view ");
}

TEST(Monitors, ListTextsAndFiltering) {
    const std::vector<platform::DisplayInfo> displays{
        {"side", -1280, 0, 1280, 1024, false}, {"main", 0, 0, 1920, 1080, true}, {"ghost", 0, 0, 0, 1080, false},
        {"flat", 0, 0, 800, -1, false}};
    // Monitors without a positive width and height are dropped, here "ghost" (width 0) and "flat"
    // (height -1); the others keep their order.
    const auto list = ui::monitors_from_displays(displays);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].left, -1280);
    // The number shown is the index plus one, and the primary mark appears in the list's entries
    // but not in the combo's text.
    EXPECT_EQ(ui::monitor_entry_text(0, list[0]), "1: side (1280x1024)");
    EXPECT_EQ(ui::monitor_entry_text(1, list[1]), "2: main (1920x1080) [P]");
    EXPECT_EQ(ui::monitor_combo_text(1, list), "2: main (1920x1080)");
    // Index 2 is one past the end of the list, which gives the text for no monitor.
    EXPECT_EQ(ui::monitor_combo_text(2, list), "Nenhum monitor");
    // The width comes from the primary monitor, second in this list, and not from the first, which
    // is 1280 wide; an empty list falls back to 1920.
    EXPECT_EQ(ui::primary_render_width(list), 1920u);
    EXPECT_EQ(ui::primary_render_width({}), 1920u);
    // 10.9 s is still too early and 11 s is due, so the limit itself counts as reached.
    EXPECT_FALSE(ui::monitor_list_due(std::chrono::milliseconds(10'900)));
    EXPECT_TRUE(ui::monitor_list_due(std::chrono::seconds(11)));
}

}  // namespace
}  // namespace pralune::test
