/*
 * Builds and draws the in-game score panel. DrawScorePanel gathers font metrics, viewport, game
 * mode and entities into a ScorePanelInput, and LayoutScorePanel turns that into a box and a list
 * of texts without touching the renderer or the game system. Each table it lays out gets its rows
 * from CollectScoreRows, sorted with the highest score first. The rows are bare pointers taken
 * from the actors, and the layout holds them for one call only.
 */
#include "core/object/GlobalContext.h"
#include "core/object/ObjectDatabase.h"
#include "entity/actor/Actor.h"
#include "entity/core/EntityFlags.h"
#include "entity/core/EntityManager.h"
#include "entity/view/FirstPerson.h"
#include "game/description/ActorStatistics.h"
#include "game/description/FactionStatistics.h"
#include "game/description/GamePlayInfo.h"
#include "game/system/GameSystem.h"
#include "render/core/HwRenderer.h"
#include "render/screen/Draw2D.h"
#include "render/text/Font.h"
#include "ui/hud/PlayerHud.h"
#include "ui/screen/MenuScreen.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace
{
int32_t ScoreOf(const ActorStatistics* statistics)
{
    return statistics->GetScore();
}

// One partition of [first, last] around the element at last after a seeded exchange brings a chosen one to first;
// the split point.
int Partition(Array<ActorStatistics*>& rows, int first, int last, uint32_t& seed)
{
    // The exchange picks from first up to last - 1, so the pivot at last stays where it is. The
    // modulus is last - first, hence the range must hold at least two elements; Sort returns early
    // for anything shorter.
    seed = seed * 1664525u + 1013904223u;
    std::swap(rows[first], rows[first + int((seed >> 8) % uint32_t(last - first))]);
    const int32_t pivot = ScoreOf(rows[last]);
    int i = first - 1;
    int j = last;
    for (;;)
    {
        // Higher scores gather on the left. Both scans stop on a score equal to the pivot, which
        // spreads equal rows over both sides. With scores 5, 9, 7 after the exchange the pivot is
        // 7: i stops at 5, j at 9, they swap to 9, 5, 7, the scans meet, and the final swap gives
        // 9, 7, 5 with split 1.
        while (++i < j && ScoreOf(rows[i]) > pivot)
        {
        }
        while (--j > i && ScoreOf(rows[j]) < pivot)
        {
        }
        if (i >= j)
        {
            break;
        }
        std::swap(rows[i], rows[j]);
    }
    std::swap(rows[i], rows[last]);
    return i;
}

// Both bounds are inclusive, and the element at the split is already in its final place, so
// neither recursion includes it. An empty array arrives as last = -1 and returns at once. The seed
// is shared by reference: each partition goes on from the value the previous one left.
void Sort(Array<ActorStatistics*>& rows, int first, int last, uint32_t& seed)
{
    if (last - first < 1)
    {
        return;
    }
    const int split = Partition(rows, first, last, seed);
    Sort(rows, first, split - 1, seed);
    Sort(rows, split + 1, last, seed);
}
} // namespace

// Every pointer in rows must be non-null, since the comparison reads the score through it
// unchecked.
void PlayerHud::SortActorsByScore(Array<ActorStatistics*>& rows)
{
    // The seed starts again for every sort, so one order in gives one order out, equal scores included.
    uint32_t seed = 0;
    Sort(rows, 0, rows.GetCount() - 1, seed);
}

void PlayerHud::CollectScoreRows(const ObjectManager* entities, uint32_t factionMask, Array<ActorStatistics*>& rows)
{
    // Cleared before the null check, so that a missing manager yields an empty list and not the
    // previous rows.
    rows.Clear(true);
    if (entities == nullptr)
    {
        return;
    }
    for (ObjectManagerIterator it = entities->Begin(&Actor::StaticClassDescriptor); it.IsValid(); it.Next())
    {
        const auto* actor = static_cast<const Actor*>(it.GetObject());
        const uint32_t flags = actor->GetFlags();
        auto* statistics = RttiCast<ActorStatistics>(actor->GetStatistics());
        // Keeps entities whose kind bits say actor and that share at least one faction bit with
        // the mask; a mask without faction bits selects nothing. Null statistics have to be
        // dropped here because the sort dereferences each row.
        if ((flags & kEntityThingMask) == kEntityActor && (flags & factionMask & kEntityFactionMask) != 0 &&
            statistics != nullptr)
        {
            rows.Add(statistics);
        }
    }
    SortActorsByScore(rows);
}

namespace
{
// Same order as the values array in LayoutScoreTable. "Points" shows GetScore, the number the rows
// are sorted by, while "Special" shows mPoints.
const char* const kColumnTitles[5] = {"Points", "Special", "Kills", "Headshots", "Deaths"};

String Number(int32_t value)
{
    // The longest result, -2147483648, takes 11 characters and a terminator.
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%d", value);
    return String(digits);
}

// One table of the score panel: its header and the best rows that fit below it.
void LayoutScoreTable(const ScorePanelInput& input, uint32_t factionMask, float x, float y, float width, float height,
                      Array<HudText>& texts)
{
    const float sz = input.mTextSize;
    // Whole lines that fit, header included: a height of 392 at size 16 gives 24, thus at most 23
    // actors. A size of zero gives 0, count becomes -1 and just the header is laid out.
    const int fit = sz > 0.0f ? int(height / sz) : 0;
    Array<ActorStatistics*> rows;
    PlayerHud::CollectScoreRows(input.mEntities, factionMask, rows);
    float columns[5];
    for (int i = 0; i < 5; ++i)
    {
        // Columns are counted from the right edge, the last one half a unit inside it. With that
        // edge at 600 and a unit of 60 they stand at 330, 390, 450, 510 and 570.
        columns[i] = x + width - (4.5f - float(i)) * input.mColumnUnit;
        texts.Add({String(kColumnTitles[i]), Colour(178, 178, 204), columns[i], y, 0});
    }
    const int count = std::min(fit - 1, rows.GetCount());
    for (int i = 0; i < count; ++i)
    {
        const ActorStatistics& row = *rows[i];
        const Actor* actor = row.GetOwner();
        // Without the null check a row that has no owner would be highlighted whenever there is no
        // local actor, as two null pointers compare equal. Such a row still shows its numbers,
        // beside an empty name.
        const bool local = actor != nullptr && actor == input.mLocalActor;
        const Colour colour = local ? Colour(204, 204, 153) : Colour(153, 153, 153);
        const float rowY = y + float(i + 1) * sz;
        texts.Add({actor != nullptr ? actor->GetName() : String(), colour, x, rowY, 1});
        const int32_t values[5] = {row.GetScore(), row.mPoints, row.GetKills(), row.GetHeadshots(), row.GetDeaths()};
        for (int c = 0; c < 5; ++c)
        {
            texts.Add({Number(values[c]), colour, columns[c], rowY, 0});
        }
    }
}
} // namespace

void PlayerHud::LayoutScorePanel(const ScorePanelInput& input, ScorePanel& panel)
{
    panel.mTexts.Clear(true);
    // Nine tenths of the viewport, centred: 640 by 480 with its origin at 0 gives a box from 32,
    // 24 to 608, 456.
    const float bw = 0.9f * input.mViewportWidth;
    const float bh = 0.9f * input.mViewportHeight;
    const float bx = input.mViewportX + (input.mViewportWidth - bw) * 0.5f;
    const float by = (input.mViewportHeight - bh) * 0.5f;
    panel.mBox = {bx, by, bx + bw, by + bh};
    panel.mBoxColour = Colour(2, 25, 102, 191);
    const float sz = input.mTextSize;
    String title;
    (void)GameModeToString(input.mGameMode, title);
    const Colour white(255, 255, 255);
    panel.mTexts.Add({title, white, bx + bw * 0.5f, by + sz * 0.5f, 0});
    const float y1 = by + sz * 0.5f + 1.5f * sz;
    // Deathmatch gets one table across the whole box and no faction totals; every other mode gets
    // two halves.
    if (input.mGameMode == kGameModeDeathmatch)
    {
        LayoutScoreTable(input, kEntityEnemy, bx + 10.0f, y1, bw - 20.0f, by + bh - y1 - sz * 0.5f, panel.mTexts);
        return;
    }
    // Each half keeps 10 units free on both sides: in a box 576 wide that starts at 32, the tables
    // run from 42 to 310 and from 330 to 598.
    const float cw = bw * 0.5f - 20.0f;
    panel.mTexts.Add({String("UCF : ") + Number(input.mUcfScore), white, bx + 10.0f + cw * 0.5f, y1, 0});
    panel.mTexts.Add(
        {String("Draskari : ") + Number(input.mDraskariScore), white, bx + bw * 0.5f + 10.0f + cw * 0.5f, y1, 0});
    const float y2 = y1 + 1.5f * sz;
    const float height = by + bh - y2 - sz * 0.5f;
    LayoutScoreTable(input, kEntityUCF, bx + 10.0f, y2, cw, height, panel.mTexts);
    LayoutScoreTable(input, kEntityDraskari, bx + bw * 0.5f + 10.0f, y2, cw, height, panel.mTexts);
}

void PlayerHud::DrawScorePanel(const PlayerHudFrame& frame)
{
    GameSystem* application = GetApplication();
    ObjectDatabase* database = gGlobalContext.mDatabase;
    const Counted<Font> font = application != nullptr ? MakeCounted(application->GetDefaultFont())
                               : database != nullptr  ? Font::GetDefaultFont(database)
                                                      : nullptr;
    // Line height and column width both come from the font, so nothing can be laid out without
    // one.
    if (!font)
    {
        return;
    }
    const FontGlyphs& glyphs = font->GetGlyphs();
    ScorePanelInput input;
    HwRenderer* renderer = HwRenderer::Get();
    // Without a usable renderer the layout still runs and the texts still reach mTextList; the
    // viewport origin and the box quad are left out.
    const bool drawing = renderer != nullptr && renderer->IsInitialised();
    if (drawing)
    {
        const IntRect& viewport = renderer->GetViewport();
        input.mViewportX = float(viewport.mX0);
        input.mViewportY = float(viewport.mY0);
    }
    input.mViewportWidth = frame.mViewportWidth;
    input.mViewportHeight = frame.mViewportHeight;
    input.mTextSize = MenuTextScale * glyphs.mLineHeight;
    input.mColumnUnit = Font::GetTextWidth(glyphs, "WWWWW ", true);
    const GamePlayInfo* game = application != nullptr ? application->GetGamePlayInfo() : nullptr;
    // Without game info the mode and both scores keep the defaults of ScorePanelInput.
    if (game != nullptr)
    {
        input.mGameMode = game->GetGameMode();
        const auto* ucf = RttiCast<FactionStatistics>(game->GetFactionStatistics(int32_t(kEntityUCF)));
        const auto* draskari = RttiCast<FactionStatistics>(game->GetFactionStatistics(int32_t(kEntityDraskari)));
        input.mUcfScore = ucf != nullptr ? ucf->GetPoints() : 0;
        input.mDraskariScore = draskari != nullptr ? draskari->GetPoints() : 0;
    }
    // The level's entities: the game system's manager, else the database's while no game system runs.
    input.mEntities = application != nullptr ? static_cast<ObjectManager*>(application->GetEntityManager())
                      : database != nullptr  ? database->FindManagerOfClass(&EntityManager::StaticClassDescriptor)
                                             : nullptr;
    input.mLocalActor = mFirstPerson->GetOwner();
    ScorePanel panel;
    LayoutScorePanel(input, panel);
    if (drawing)
    {
        // The box is drawn before DrawTexts so that the texts lie over it.
        renderer->ApplyBlendMode(HwLayer(kBlendAlphaBlend, 0, 0, kCompareAlways, nullptr, 0, 1, 0));
        Draw2D::DrawQuad(panel.mBoxColour, panel.mBox.mX0, panel.mBox.mY0, panel.mBox.mX1 - panel.mBox.mX0,
                         panel.mBox.mY1 - panel.mBox.mY0, 0.0f, 0.0f, 1.0f, 1.0f);
    }
    // The texts go through the text pass, in their own colours.
    for (const HudText& text : panel.mTexts)
    {
        mTextList.Add(text);
    }
    DrawTexts();
}
