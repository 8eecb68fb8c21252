// The UI camera: touches to widgets, and the camera's own view of its UI tree.
//
// Index
//   touch helpers   the program's touch state, notices to an object's listeners, which of two
//                   widgets is in front (depth, panel, tree order), clipping, screen bounds
//   fingers         each finger's press, drag and release, scroll views, ProcessTouches
//   static state    last touch, pressing, hovered and pressed objects, the cameras, raycasts
//   per camera      its tree root and world camera, view size and rect, conversions between
//                   screen pixels and camera units, its own raycast, the component hooks
#include "platform/ui/UICamera.h"

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Input.h"
#include "platform/core/Time.h"
#include "platform/ui/UIBoxCollider.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UICallbacks.h"
#include "platform/ui/UIGeometry.h"
#include "platform/ui/UIPanel.h"
#include "platform/ui/UIRegistry.h"
#include "platform/ui/UIRoot.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISystem.h"
#include "platform/ui/UIWidget.h"
#include "platform/world/Camera.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dv {

namespace {

uireg::EngineList<UICamera> g_cameras;

// The touch state is the program's, like the input it follows; it starts afresh with each engine.
struct TouchState {
    uint64_t generation = 0;
    uint64_t processedFrame = std::numeric_limits<uint64_t>::max();
    Vector2 lastTouch{0.0f, 0.0f};
    Ref<GameObject> hovered;
};
TouchState g_state;

TouchState& State() {
    if (g_state.generation != Engine::Generation()) {
        g_state = TouchState();
        g_state.generation = Engine::Generation();
    }
    return g_state;
}

// Sends one notice to every enabled touch handler of `go`, in component order. Handles are taken
// first: a handler may destroy the object, add components or close the panel it sits on.
template <class F> void Notify(GameObject* go, F&& send) {
    if (go == nullptr) {
        return;
    }
    Ref<GameObject> target(go);
    std::vector<Ref<Component>> receivers;
    for (const auto& c : go->Components()) {
        if (c && dynamic_cast<UITouchHandler*>(c.get()) != nullptr) {
            receivers.emplace_back(c.get());
        }
    }
    for (const Ref<Component>& r : receivers) {
        Component* c = r.Get();
        if (c == nullptr || !target || !c->Enabled()) {
            continue;
        }
        send(*dynamic_cast<UITouchHandler*>(c));
    }
}

// Where `t` comes in a depth-first walk of its tree relative to `u`: negative before, positive
// after, 0 when they are the same transform.
int CompareTreeOrder(const Transform* t, const Transform* u) {
    if (t == u) {
        return 0;
    }
    std::vector<const Transform*> a;
    std::vector<const Transform*> b;
    for (const Transform* x = t; x != nullptr; x = x->Parent()) {
        a.push_back(x);
    }
    for (const Transform* x = u; x != nullptr; x = x->Parent()) {
        b.push_back(x);
    }
    // Walk down from the roots while the chains agree.
    size_t i = a.size();
    size_t j = b.size();
    while (i > 0 && j > 0 && a[i - 1] == b[j - 1]) {
        --i;
        --j;
    }
    if (i == 0) {
        return -1; // t is an ancestor of u: drawn first
    }
    if (j == 0) {
        return 1;
    }
    if (a[i - 1]->Parent() == nullptr || b[j - 1]->Parent() == nullptr) {
        return a[i - 1]->gameObject().GetInstanceID() < b[j - 1]->gameObject().GetInstanceID() ? -1 : 1;
    }
    return a[i - 1]->GetSiblingIndex() < b[j - 1]->GetSiblingIndex() ? -1 : 1;
}

// What orders touch areas, front-most first.
struct HitKey {
    float panelZ = 0.0f;
    int panelDepth = 0;
    int widgetDepth = 0;
    float z = 0.0f;
};

HitKey KeyOf(const UICamera& camera, const UIBoxCollider& collider, float hitZ) {
    HitKey key;
    key.z = hitZ;
    const UIPanel* panel = collider.gameObject().GetComponentInParent<UIPanel>();
    if (panel != nullptr) {
        key.panelZ = uigeom::LocalTo(&camera.transform(), panel->transform())(2, 3);
        key.panelDepth = panel->depth;
    } else {
        key.panelZ = hitZ;
    }
    if (const UIWidget* widget = collider.gameObject().GetComponentInChildren<UIWidget>()) {
        key.widgetDepth = widget->depth;
    }
    return key;
}

// True when `a` lies in front of `b`.
bool InFront(const HitKey& a, const Transform* ta, const HitKey& b, const Transform* tb) {
    if (a.panelZ != b.panelZ) {
        return a.panelZ < b.panelZ;
    }
    if (a.panelDepth != b.panelDepth) {
        return a.panelDepth > b.panelDepth;
    }
    if (a.widgetDepth != b.widgetDepth) {
        return a.widgetDepth > b.widgetDepth;
    }
    if (a.z != b.z) {
        return a.z < b.z;
    }
    return CompareTreeOrder(ta, tb) > 0; // drawn later, so on top
}

// The line through camera point (x, y) along the view against a box in `m`'s local space.
// Gives the camera depth of the nearest point of the box on that line.
std::optional<float> IntersectBox(const Matrix4x4& toCamera, Vector2 point, const Vector3& center,
                                  const Vector3& size) {
    const std::optional<Matrix4x4> inverse = toCamera.TryInverse();
    if (!inverse) {
        return std::nullopt; // scaled to nothing
    }
    const Vector3 origin = inverse->MultiplyPoint3x4({point.x, point.y, 0.0f});
    const Vector3 dir = inverse->MultiplyVector({0.0f, 0.0f, 1.0f});
    float tMin = -std::numeric_limits<float>::infinity();
    float tMax = std::numeric_limits<float>::infinity();
    constexpr float kEdge = 1e-3f; // the edges count as inside
    for (int axis = 0; axis < 3; ++axis) {
        const float half = std::fabs(size[axis]) * 0.5f;
        const float lo = center[axis] - half - kEdge;
        const float hi = center[axis] + half + kEdge;
        if (std::fabs(dir[axis]) < 1e-9f) {
            if (origin[axis] < lo || origin[axis] > hi) {
                return std::nullopt;
            }
            continue;
        }
        float t1 = (lo - origin[axis]) / dir[axis];
        float t2 = (hi - origin[axis]) / dir[axis];
        if (t1 > t2) {
            std::swap(t1, t2);
        }
        tMin = std::max(tMin, t1);
        tMax = std::min(tMax, t2);
        if (tMin > tMax) {
            return std::nullopt;
        }
    }
    if (!std::isfinite(tMin)) {
        return std::nullopt;
    }
    // Along the camera's view the line's parameter is the camera depth (origin at z 0, unit step).
    return tMin;
}

// False when a clipping panel above `t` cuts the camera point away.
bool InsideClipping(const UICamera& camera, const Transform& t, Vector2 point) {
    for (const UIPanel* p = t.gameObject().GetComponentInParent<UIPanel>(); p != nullptr;
         p = p->ParentPanel()) {
        if (!p->clipping) {
            continue;
        }
        const Matrix4x4 toCamera = uigeom::LocalTo(&camera.transform(), p->transform());
        const std::optional<Matrix4x4> inverse = toCamera.TryInverse();
        if (!inverse) {
            return false;
        }
        const Vector3 local = inverse->MultiplyPoint3x4({point.x, point.y, 0.0f});
        if (!uigeom::Contains(p->ClipRect(), local.x, local.y)) {
            return false;
        }
    }
    return true;
}

bool IsInTree(const Transform& t, const GameObject& root) {
    return &t == &root.transform() || t.IsChildOf(root.transform());
}

// On screen, pixels from the bottom-left: the bounds of `local`'s corners under `toCamera`.
Rect2D ScreenBounds(const UICamera& camera, const Matrix4x4& toCamera, const Rect2D& local) {
    const Rect2D r = uigeom::Bounds(toCamera, local);
    const Vector2 a = camera.CameraToScreen({r.x, r.y});
    const Vector2 b = camera.CameraToScreen({r.Right(), r.Top()});
    return {a.x, a.y, b.x - a.x, b.y - a.y};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Fingers

namespace {
struct Finger {
    int fingerId = -1;
    Ref<GameObject> pressed;
    Ref<UIScrollView> scrollView;
    Vector2 start;
    Vector2 last;
    bool dragging = false;
    bool scrolling = false;
    bool over = true;
};
struct Fingers {
    uint64_t generation = 0;
    std::vector<Finger> list;
};
Fingers g_fingers;

std::vector<Finger>& FingerList() {
    if (g_fingers.generation != Engine::Generation()) {
        g_fingers.list.clear();
        g_fingers.generation = Engine::Generation();
    }
    return g_fingers.list;
}

Finger* Find(int fingerId) {
    for (Finger& f : FingerList()) {
        if (f.fingerId == fingerId) {
            return &f;
        }
    }
    return nullptr;
}

float DragThreshold() {
    const auto& cameras = UICamera::All();
    return cameras.empty() ? 10.0f : cameras.front()->dragThreshold;
}
} // namespace

UIScrollView* UICamera::ScrollViewAt(GameObject* hit, Vector2 position) {
    if (hit != nullptr) {
        UIScrollView* view = hit->GetComponentInParent<UIScrollView>();
        if (view != nullptr && view->IsActiveAndEnabled()) {
            return view;
        }
        return nullptr; // a touch area outside any scroll view keeps the touch to itself
    }
    // An empty spot: the nearest scroll view whose clip area is under the finger.
    UIScrollView* best = nullptr;
    float bestZ = std::numeric_limits<float>::infinity();
    for (UIScrollView* view : Engine::Get().FindObjectsOfType<UIScrollView>()) {
        UIPanel* panel = view->Panel();
        UICamera* camera = ForObject(view->gameObject());
        if (panel == nullptr || camera == nullptr || !panel->clipping) {
            continue;
        }
        const Vector2 point = camera->ScreenToCamera(position);
        const Matrix4x4 toCamera = uigeom::LocalTo(&camera->transform(), panel->transform());
        const Rect2D clip = uigeom::Bounds(toCamera, panel->ClipRect());
        const float z = toCamera(2, 3);
        if (uigeom::Contains(clip, point.x, point.y) && z < bestZ) {
            best = view;
            bestZ = z;
        }
    }
    return best;
}

void UICamera::TouchDown(int fingerId, Vector2 position) {
    TouchState& state = State();
    state.lastTouch = position;
    GameObject* hit = Raycast(position);
    state.hovered = hit;
    Finger f;
    f.fingerId = fingerId;
    f.pressed = hit;
    f.scrollView = ScrollViewAt(hit, position);
    f.start = position;
    f.last = position;
    if (Finger* existing = Find(fingerId)) {
        *existing = f; // a down without the up before it (the finger was cancelled unseen)
    } else {
        FingerList().push_back(f);
    }
    Notify(hit, [](UITouchHandler& h) { h.OnPress(true); });
}

void UICamera::TouchMove(int fingerId, Vector2 position) {
    TouchState& state = State();
    state.lastTouch = position;
    Finger* f = Find(fingerId);
    if (f == nullptr) {
        return; // a finger that came down before the UI was there
    }
    const Vector2 delta = position - f->last;
    if (delta == Vector2(0.0f, 0.0f)) {
        return;
    }
    f->last = position;
    GameObject* under = Raycast(position);
    state.hovered = under;
    f = Find(fingerId);
    if (!f->dragging && (position - f->start).Magnitude() > DragThreshold()) {
        f->dragging = true;
        if (UIScrollView* view = f->scrollView.Get()) {
            f->scrolling = true;
            // The pressed entry lets go of its look: this touch is a scroll now, not a tap.
            if (f->over) {
                f->over = false;
                Notify(f->pressed.Get(), [](UITouchHandler& h) { h.OnDragOver(false); });
            }
            view->Press(true);
        }
    }
    f = Find(fingerId);
    if (f == nullptr) {
        return;
    }
    if (f->scrolling) {
        if (UIScrollView* view = f->scrollView.Get()) {
            view->Drag(delta);
        }
    }
    Notify(f->pressed.Get(), [delta](UITouchHandler& h) { h.OnDrag(delta); });
    f = Find(fingerId);
    if (f == nullptr || f->scrolling || !f->pressed) {
        return;
    }
    const bool over = under == f->pressed.Get();
    if (over != f->over) {
        f->over = over;
        Notify(f->pressed.Get(), [over](UITouchHandler& h) { h.OnDragOver(over); });
    }
}

void UICamera::TouchUp(int fingerId, Vector2 position, bool canceled) {
    TouchState& state = State();
    if (!canceled) {
        state.lastTouch = position;
    }
    Finger* found = Find(fingerId);
    if (found == nullptr) {
        return;
    }
    const Finger f = *found;
    std::vector<Finger>& fingers = FingerList();
    std::erase_if(fingers, [fingerId](const Finger& x) { return x.fingerId == fingerId; });
    if (fingers.empty()) {
        state.hovered = nullptr;
    }
    if (f.scrolling) {
        if (UIScrollView* view = f.scrollView.Get()) {
            view->Press(false);
        }
    }
    GameObject* pressed = f.pressed.Get();
    if (pressed == nullptr) {
        return;
    }
    const bool click = !canceled && !f.scrolling && Raycast(position) == pressed;
    Notify(pressed, [](UITouchHandler& h) { h.OnPress(false); });
    if (click && f.pressed) {
        Notify(f.pressed.Get(), [](UITouchHandler& h) { h.OnClick(); });
    }
}

void UICamera::ProcessTouches() {
    TouchState& state = State();
    const uint64_t frame = Time::FrameCount();
    if (state.processedFrame == frame) {
        return;
    }
    state.processedFrame = frame;
    const InputState& input = Input::State();
    // A copy: handlers may change the input state (a panel that releases every touch on open).
    const std::vector<Touch> touches = input.Touches();
    for (const Touch& t : touches) {
        switch (t.phase) {
        case TouchPhase::Began:
            TouchDown(t.fingerId, t.position);
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (Find(t.fingerId) == nullptr) {
                State().lastTouch = t.position;
            } else {
                TouchMove(t.fingerId, t.position);
            }
            break;
        case TouchPhase::Ended:
            TouchUp(t.fingerId, t.position, false);
            break;
        case TouchPhase::Canceled:
            TouchUp(t.fingerId, t.position, true);
            break;
        }
    }
    // Fingers the input no longer reports (all touches released at once) let go without a click.
    std::vector<int> gone;
    for (const Finger& f : FingerList()) {
        bool seen = false;
        for (const Touch& t : touches) {
            seen = seen || t.fingerId == f.fingerId;
        }
        if (!seen) {
            gone.push_back(f.fingerId);
        }
    }
    for (int id : gone) {
        TouchUp(id, {}, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Static state

Vector2 UICamera::LastTouchPosition() {
    return State().lastTouch;
}

bool UICamera::IsPressingUI() {
    for (const Finger& f : FingerList()) {
        if (f.pressed) {
            return true;
        }
    }
    return false;
}

GameObject* UICamera::HoveredObject() {
    return State().hovered.Get();
}

GameObject* UICamera::PressedObject() {
    for (const Finger& f : FingerList()) {
        if (GameObject* go = f.pressed.Get()) {
            return go;
        }
    }
    return nullptr;
}

const std::vector<UICamera*>& UICamera::All() {
    return g_cameras.Items();
}

UICamera* UICamera::ForObject(const GameObject& go) {
    for (UICamera* camera : All()) {
        if (IsInTree(go.transform(), camera->TreeRoot())) {
            return camera;
        }
    }
    return nullptr;
}

std::optional<UICamera::Hit> UICamera::RaycastHit(Vector2 screenPixels) {
    std::optional<Hit> best;
    const Camera* bestCamera = nullptr;
    for (UICamera* camera : All()) {
        std::optional<Hit> hit = camera->RaycastOwn(screenPixels);
        if (!hit) {
            continue;
        }
        // Cameras drawn later (a higher Camera depth) lie on top of those drawn before.
        const Camera* world = camera->WorldCamera();
        const float depth = world != nullptr ? world->depth : 0.0f;
        if (!best || (bestCamera != nullptr && depth > bestCamera->depth)) {
            best = hit;
            bestCamera = world;
        }
    }
    return best;
}

GameObject* UICamera::Raycast(Vector2 screenPixels) {
    std::optional<Hit> hit = RaycastHit(screenPixels);
    return hit ? &hit->collider->gameObject() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Per camera

GameObject& UICamera::TreeRoot() const {
    if (UIRoot* root = UIRoot::Find(gameObject())) {
        return root->gameObject();
    }
    Transform* top = &transform();
    while (top->Parent() != nullptr) {
        top = top->Parent();
    }
    return top->gameObject();
}

Camera* UICamera::WorldCamera() const {
    return gameObject().GetComponent<Camera>();
}

float UICamera::ViewHeight() const {
    const float cameraScale = std::fabs(transform().LossyScale().y);
    if (const UIRoot* root = UIRoot::Find(gameObject());
        root != nullptr && root->manualHeight > 0 && cameraScale > 0.0f) {
        // The root's manualHeight units fill the screen; one camera unit is cameraScale world
        // units, one root unit rootScale world units.
        const float rootScale = std::fabs(root->transform().LossyScale().y);
        return static_cast<float>(root->manualHeight) * rootScale / cameraScale;
    }
    if (const Camera* camera = WorldCamera(); camera != nullptr && cameraScale > 0.0f) {
        return 2.0f * camera->orthographicSize / cameraScale;
    }
    return static_cast<float>(std::max(1, Screen::Height()));
}

Rect2D UICamera::ViewRect() const {
    const float h = ViewHeight();
    const float aspect =
        static_cast<float>(std::max(1, Screen::Width())) / static_cast<float>(std::max(1, Screen::Height()));
    const float w = h * aspect;
    return {-w * 0.5f, -h * 0.5f, w, h};
}

Vector2 UICamera::ScreenToCamera(Vector2 screenPixels) const {
    const float upp = ViewHeight() / static_cast<float>(std::max(1, Screen::Height()));
    return {(screenPixels.x - static_cast<float>(Screen::Width()) * 0.5f) * upp,
            (screenPixels.y - static_cast<float>(Screen::Height()) * 0.5f) * upp};
}

Vector2 UICamera::CameraToScreen(Vector2 cameraUnits) const {
    const float ppu = static_cast<float>(std::max(1, Screen::Height())) / ViewHeight();
    return {cameraUnits.x * ppu + static_cast<float>(Screen::Width()) * 0.5f,
            cameraUnits.y * ppu + static_cast<float>(Screen::Height()) * 0.5f};
}

Vector3 UICamera::WorldToCamera(const Vector3& world) const {
    return transform().InverseTransformPoint(world);
}

Rect2D UICamera::ScreenRect(const UIWidget& widget) const {
    return ScreenBounds(*this, uigeom::LocalTo(&transform(), widget.transform()), widget.LocalRect());
}

Rect2D UICamera::ScreenRect(const UIBoxCollider& collider) const {
    const Rect2D local{collider.center.x - std::fabs(collider.size.x) * 0.5f,
                       collider.center.y - std::fabs(collider.size.y) * 0.5f, std::fabs(collider.size.x),
                       std::fabs(collider.size.y)};
    return ScreenBounds(*this, uigeom::LocalTo(&transform(), collider.transform()), local);
}

std::optional<UICamera::Hit> UICamera::RaycastOwn(Vector2 screenPixels) const {
    const GameObject& root = TreeRoot();
    const Vector2 point = ScreenToCamera(screenPixels);
    std::optional<Hit> best;
    HitKey bestKey;
    for (UIBoxCollider* collider : UIBoxCollider::All()) {
        GameObject& go = collider->gameObject();
        if (!collider->IsActiveAndEnabled() || !IsInTree(go.transform(), root)) {
            continue;
        }
        if (const UIButton* button = go.GetComponent<UIButton>(); button != nullptr && !button->isEnabled) {
            continue;
        }
        if (collider->fitWidget) {
            collider->FitToWidget();
        }
        const Matrix4x4 toCamera = uigeom::LocalTo(&transform(), go.transform());
        const std::optional<float> z = IntersectBox(toCamera, point, collider->center, collider->size);
        if (!z || *z < nearClip || *z > farClip) {
            continue;
        }
        if (!InsideClipping(*this, go.transform(), point)) {
            continue;
        }
        const HitKey key = KeyOf(*this, *collider, *z);
        if (!best || InFront(key, &go.transform(), bestKey, &best->collider->transform())) {
            best = Hit{collider, const_cast<UICamera*>(this), {point.x, point.y, *z}};
            bestKey = key;
        }
    }
    return best;
}

void UICamera::SyncCamera() {
    Camera* camera = WorldCamera();
    const UIRoot* root = UIRoot::Find(gameObject());
    if (camera == nullptr || root == nullptr || root->manualHeight <= 0) {
        return;
    }
    // World units per camera unit times half the camera units seen.
    const float size = ViewHeight() * 0.5f * std::fabs(transform().LossyScale().y);
    if (camera->orthographicSize != size) {
        camera->orthographicSize = size;
    }
}

void UICamera::Awake() {
    SyncCamera();
}

void UICamera::OnEnable() {
    UISystem::Get();
    g_cameras.Add(*this);
}

void UICamera::OnDisable() {
    g_cameras.Remove(*this);
}

void UICamera::Update() {
    if (UIRoot* root = UIRoot::Find(gameObject())) {
        root->UpdateScale();
    }
    SyncCamera();
    ProcessTouches();
}

} // namespace dv
