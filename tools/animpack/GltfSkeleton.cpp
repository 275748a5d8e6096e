/*
 * Reads a glTF file through assimp and fills a SkeletalScene with bones, their matrices and boxes,
 * and animations, all in a +Z up frame. The names of skin joints and animated nodes are gathered
 * first; Walk then visits the node tree, makes a bone of each node so named and folds the nodes
 * between bones into the next bone below. Its folds, globals and index by name serve the later
 * passes, which take the skins' bind matrices, measure boxes and convert keys, so the visit has to
 * succeed before they run. The first failure ends the reading with a message.
 */
#include "tools/animpack/GltfSkeleton.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <map>
#include <set>

namespace animpack
{

namespace
{

// glTF's +Y up onto the engine's +Z up: a quarter turn about +X (y becomes z, z becomes -y). It changes the basis of
// every transform (C T C^-1), not only the roots', so that a bone standing on glTF's +Y stands on +Z with its own
// axes turned alike: rest rotations stay what they were.
const aiMatrix4x4 kYUpToZUp(1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1);
// The inverse of the matrix above: (x, y, z) goes to (x, z, -y). Both matrices and the quaternion
// below have to change together.
const aiMatrix4x4 kZUpToYUp(1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1);
const Quat kYUpToZUpTurn{0.70710678f, 0.0f, 0.0f, 0.70710678f};

aiMatrix4x4 ToZUp(const aiMatrix4x4& m)
{
    return kYUpToZUp * m * kZUpToYUp;
}

// glTF files without a rate give assimp's default.
constexpr double kDefaultTicksPerSecond = 25.0;
// How far the scales of a folded-in node may differ and still count as even.
constexpr float kEvenScaleSlack = 1e-4f;

std::string Lower(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
    {
        // tolower is undefined for negative values other than EOF, which a plain char may hold for
        // bytes above 127.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

Quat ToQuat(const aiQuaternion& q)
{
    return Quat{q.x, q.y, q.z, q.w};
}

Vec3 ToVec3(const aiVector3D& v)
{
    return Vec3{v.x, v.y, v.z};
}

Quat Multiply(const Quat& a, const Quat& b)
{
    return Quat{a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

// A key of glTF's frame in the engine's.
Quat RotationToZUp(const Quat& q)
{
    // The conjugate undoes a unit quaternion's turn. A turn about +Y comes out as the same turn
    // about +Z.
    Quat back{-kYUpToZUpTurn.x, -kYUpToZUpTurn.y, -kYUpToZUpTurn.z, kYUpToZUpTurn.w};
    return Multiply(Multiply(kYUpToZUpTurn, q), back);
}

Vec3 PointToZUp(const Vec3& v)
{
    return Vec3{v.x, -v.z, v.y};
}

// A scale is the same for both directions of an axis, so y and z trade places without the sign a
// point needs: (1, 2, 3) becomes (1, 3, 2).
Vec3 ScaleToZUp(const Vec3& s)
{
    return Vec3{s.x, s.z, s.y};
}

// A transform folded into a bone from the nodes above it: point' = mMatrix x point (column vectors), rotation' =
// mRotation x rotation, scale' = mScale x scale.
struct Fold
{
    aiMatrix4x4 mMatrix;
    Quat mRotation;
    float mScale = 1.0f;

    Vec3 Point(const Vec3& p) const
    {
        aiVector3D v = mMatrix * aiVector3D(p.x, p.y, p.z);
        return Vec3{v.x, v.y, v.z};
    }
    Quat Turn(const Quat& q) const { return Multiply(mRotation, q); }
    Vec3 Scale(const Vec3& s) const { return Vec3{s.x * mScale, s.y * mScale, s.z * mScale}; }
};

// Rotation and scale keys are kept apart, so the matrix has to split into one turn and one factor;
// an uneven scale would not pass through a turned bone as a plain scale. On failure fold is left
// untouched.
bool MakeFold(const aiMatrix4x4& matrix, const std::string& bone, Fold& fold, std::string& error)
{
    aiVector3D scaling;
    aiQuaternion rotation;
    aiVector3D position;
    matrix.Decompose(scaling, rotation, position);
    // The slack is relative to x: 1 and 1.00005 pass, 1 and 1.0002 do not.
    if (std::fabs(scaling.x - scaling.y) > kEvenScaleSlack * std::fabs(scaling.x) ||
        std::fabs(scaling.x - scaling.z) > kEvenScaleSlack * std::fabs(scaling.x))
    {
        error = "the nodes above bone \"" + bone + "\" scale unevenly";
        return false;
    }
    fold.mMatrix = matrix;
    fold.mRotation = ToQuat(rotation);
    fold.mScale = scaling.x;
    return true;
}

// Transposes: assimp multiplies column vectors and keeps the translation in the last column, while
// the result has it in the last row, so a[0][3] goes to m[3][0].
Matrix4 ToRowMatrix(const aiMatrix4x4& a)
{
    Matrix4 out;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            out.m[r][c] = a[c][r];
        }
    }
    return out;
}

// The state of one pass over the node tree. mFolds and mGlobals run parallel to mBones, and
// mIndexByName leads from a name to that shared index. The globals stay in glTF's frame, while the
// folds are already turned to +Z up.
struct Walk
{
    const std::set<std::string>* mBoneNames = nullptr;
    std::vector<SceneBone>* mBones = nullptr;
    std::vector<Fold> mFolds;
    std::vector<aiMatrix4x4> mGlobals;
    std::map<std::string, int> mIndexByName;
    std::map<std::string, std::string> mLowerNames;
    std::string mError;

    // above: the transform of the nodes between the nearest bone ancestor (or the scene) and this node; parentGlobal:
    // the model-space rest of that ancestor (identity for none). Both in glTF's frame.
    bool Visit(const aiNode* node, int parent, const aiMatrix4x4& above, const aiMatrix4x4& parentGlobal)
    {
        std::string name = node->mName.C_Str();
        aiMatrix4x4 below = above * node->mTransformation;
        int self = parent;
        aiMatrix4x4 global = parentGlobal;
        // A node that is no bone hands its gathered transform on to its children, with the bone
        // index and the global unchanged.
        aiMatrix4x4 next = below;
        if (mBoneNames->count(name) != 0)
        {
            // Skins and animation channels find their bones by name, so a second node of that name
            // would leave them ambiguous.
            if (mIndexByName.count(name) != 0)
            {
                mError = "two nodes are named \"" + name + "\"";
                return false;
            }
            std::string lower = Lower(name);
            if (mLowerNames.count(lower) != 0)
            {
                mError = "bones \"" + mLowerNames[lower] + "\" and \"" + name + "\" differ only in case";
                return false;
            }
            if (static_cast<int>(mBones->size()) >= kMaxBones)
            {
                mError = "a skeleton holds at most " + std::to_string(kMaxBones) + " bones";
                return false;
            }
            // Takes the nodes above without this node's own transform, because animation keys
            // replace that transform but still need what lies above it.
            Fold fold;
            if (!MakeFold(ToZUp(above), name, fold, mError))
            {
                return false;
            }
            SceneBone bone;
            bone.mName = name;
            bone.mParent = parent;
            aiVector3D scaling;
            aiQuaternion rotation;
            aiVector3D position;
            ToZUp(below).Decompose(scaling, rotation, position);
            bone.mTranslation = ToVec3(position);
            bone.mRotation = ToQuat(rotation);
            bone.mScale = ToVec3(scaling);
            global = parentGlobal * below;
            bone.mRestMatrix = ToRowMatrix(ToZUp(global));
            // Inverse() changes the matrix it is called on, hence the copy. This bind matrix
            // remains for bones that no skin binds; TakeSkinBindMatrices replaces the others.
            aiMatrix4x4 unbind = global;
            bone.mBindMatrix = ToRowMatrix(ToZUp(unbind.Inverse()));
            // The index is read before the push, and the push comes before the children are
            // visited, so a parent's index is always lower than its children's.
            self = static_cast<int>(mBones->size());
            mIndexByName[name] = self;
            mLowerNames[lower] = name;
            mBones->push_back(bone);
            mFolds.push_back(fold);
            mGlobals.push_back(global);
            // Back to identity: this bone's global now carries everything above its children.
            next = aiMatrix4x4();
        }
        for (unsigned i = 0; i < node->mNumChildren; ++i)
        {
            if (!Visit(node->mChildren[i], self, next, global))
            {
                return false;
            }
        }
        return true;
    }
};

// The model-space transform of every node, by name, for the meshes' placement.
void CollectNodeGlobals(const aiNode* node, const aiMatrix4x4& parent, std::map<const aiNode*, aiMatrix4x4>& out)
{
    aiMatrix4x4 global = parent * node->mTransformation;
    out[node] = global;
    for (unsigned i = 0; i < node->mNumChildren; ++i)
    {
        CollectNodeGlobals(node->mChildren[i], global, out);
    }
}

void FindMeshNodes(const aiNode* node, std::map<unsigned, const aiNode*>& out)
{
    for (unsigned i = 0; i < node->mNumMeshes; ++i)
    {
        // emplace keeps the first entry, so a mesh used by several nodes is placed by the first
        // one met, parents before children.
        out.emplace(node->mMeshes[i], node);
    }
    for (unsigned i = 0; i < node->mNumChildren; ++i)
    {
        FindMeshNodes(node->mChildren[i], out);
    }
}

// A joint's bind matrix is its skin's: the rest pose of the nodes need not be the pose the skin was bound in.
void TakeSkinBindMatrices(const aiScene* scene, Walk& walk)
{
    std::set<int> taken;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
    {
        const aiMesh* mesh = scene->mMeshes[m];
        for (unsigned b = 0; b < mesh->mNumBones; ++b)
        {
            auto found = walk.mIndexByName.find(mesh->mBones[b]->mName.C_Str());
            // The first mesh that binds a joint settles its matrix. The insert runs only for names
            // that were found.
            if (found != walk.mIndexByName.end() && taken.insert(found->second).second)
            {
                (*walk.mBones)[static_cast<size_t>(found->second)].mBindMatrix =
                    ToRowMatrix(ToZUp(mesh->mBones[b]->mOffsetMatrix));
            }
        }
    }
}

void ComputeBoxes(const aiScene* scene, Walk& walk)
{
    std::map<const aiNode*, aiMatrix4x4> globals;
    CollectNodeGlobals(scene->mRootNode, aiMatrix4x4(), globals);
    std::map<unsigned, const aiNode*> meshNodes;
    FindMeshNodes(scene->mRootNode, meshNodes);
    std::vector<SceneBone>& bones = *walk.mBones;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
    {
        const aiMesh* mesh = scene->mMeshes[m];
        auto placed = meshNodes.find(m);
        aiMatrix4x4 meshGlobal = placed != meshNodes.end() ? globals[placed->second] : aiMatrix4x4();
        for (unsigned b = 0; b < mesh->mNumBones; ++b)
        {
            const aiBone* meshBone = mesh->mBones[b];
            auto found = walk.mIndexByName.find(meshBone->mName.C_Str());
            if (found == walk.mIndexByName.end())
            {
                continue;
            }
            SceneBone& bone = bones[found->second];
            aiMatrix4x4 toBone = walk.mGlobals[found->second];
            toBone.Inverse();
            // Read from the right: mesh to model space, into the joint's frame at rest, then to +Z
            // up. The vertices are still in glTF's frame, so the turn stands on the left alone,
            // not on both sides as in ToZUp.
            aiMatrix4x4 vertexToBone = kYUpToZUp * toBone * meshGlobal;
            for (unsigned w = 0; w < meshBone->mNumWeights; ++w)
            {
                const aiVertexWeight& weight = meshBone->mWeights[w];
                if (weight.mWeight <= 0.0f || weight.mVertexId >= mesh->mNumVertices)
                {
                    continue;
                }
                Vec3 p = ToVec3(vertexToBone * mesh->mVertices[weight.mVertexId]);
                // The first vertex seeds both ends, so the box needs no starting extremes. Any
                // positive weight counts, however small.
                if (!bone.mHasBox)
                {
                    bone.mHasBox = true;
                    bone.mBoxMinimum = bone.mBoxMaximum = p;
                }
                bone.mBoxMinimum = Vec3{std::min(bone.mBoxMinimum.x, p.x), std::min(bone.mBoxMinimum.y, p.y),
                                        std::min(bone.mBoxMinimum.z, p.z)};
                bone.mBoxMaximum = Vec3{std::max(bone.mBoxMaximum.x, p.x), std::max(bone.mBoxMaximum.y, p.y),
                                        std::max(bone.mBoxMaximum.z, p.z)};
            }
        }
    }
}

bool ReadAnimation(const aiAnimation* source, const Walk& walk, SceneAnimation& out, std::string& error)
{
    // Times in ticks are divided by this to give seconds: at the default of 25, tick 50 falls on 2
    // s.
    double rate = source->mTicksPerSecond > 0.0 ? source->mTicksPerSecond : kDefaultTicksPerSecond;
    out.mName = source->mName.C_Str();
    out.mDuration = static_cast<float>(source->mDuration / rate);
    // One channel for each bone, under the bone's index; a bone this animation does not move adds
    // no keys to its channel.
    out.mChannels.assign(walk.mBones->size(), SceneChannel{});
    for (unsigned c = 0; c < source->mNumChannels; ++c)
    {
        const aiNodeAnim* channel = source->mChannels[c];
        auto found = walk.mIndexByName.find(channel->mNodeName.C_Str());
        // The names of all animated nodes went into the bone set, so this is reached only when the
        // tree has no node of that name.
        if (found == walk.mIndexByName.end())
        {
            error = "animation \"" + out.mName + "\" moves node \"" + channel->mNodeName.C_Str() + "\", not a bone";
            return false;
        }
        const Fold& fold = walk.mFolds[found->second];
        SceneChannel& keys = out.mChannels[found->second];
        for (unsigned k = 0; k < channel->mNumRotationKeys; ++k)
        {
            keys.mRotationTimes.push_back(static_cast<float>(channel->mRotationKeys[k].mTime / rate));
            keys.mRotations.push_back(fold.Turn(RotationToZUp(ToQuat(channel->mRotationKeys[k].mValue))));
        }
        for (unsigned k = 0; k < channel->mNumPositionKeys; ++k)
        {
            keys.mTranslationTimes.push_back(static_cast<float>(channel->mPositionKeys[k].mTime / rate));
            // The key is turned to +Z up first, as the fold is in that frame. Under a node that
            // only scales by 0.01, (0, 100, 0) becomes (0, 0, 100) and then (0, 0, 1).
            keys.mTranslations.push_back(fold.Point(PointToZUp(ToVec3(channel->mPositionKeys[k].mValue))));
        }
        for (unsigned k = 0; k < channel->mNumScalingKeys; ++k)
        {
            keys.mScaleTimes.push_back(static_cast<float>(channel->mScalingKeys[k].mTime / rate));
            keys.mScales.push_back(fold.Scale(ScaleToZUp(ToVec3(channel->mScalingKeys[k].mValue))));
        }
    }
    return true;
}

} // namespace

// On failure error names the path, and scene may hold what was read until then.
bool ReadSkeletalScene(const std::string& path, SkeletalScene& scene, std::string& error)
{
    scene = SkeletalScene{};
    // The importer owns what ReadFile returns, so everything kept is copied into scene before this
    // goes out of scope.
    Assimp::Importer importer;
    const aiScene* source = importer.ReadFile(path, 0);
    if (source == nullptr || source->mRootNode == nullptr)
    {
        error = "cannot read \"" + path + "\": " + importer.GetErrorString();
        return false;
    }
    std::set<std::string> boneNames;
    for (unsigned m = 0; m < source->mNumMeshes; ++m)
    {
        for (unsigned b = 0; b < source->mMeshes[m]->mNumBones; ++b)
        {
            boneNames.insert(source->mMeshes[m]->mBones[b]->mName.C_Str());
        }
    }
    // Animated nodes become bones even if no skin names them, since their keys need a bone to land
    // on.
    for (unsigned a = 0; a < source->mNumAnimations; ++a)
    {
        for (unsigned c = 0; c < source->mAnimations[a]->mNumChannels; ++c)
        {
            boneNames.insert(source->mAnimations[a]->mChannels[c]->mNodeName.C_Str());
        }
    }
    Walk walk;
    walk.mBoneNames = &boneNames;
    walk.mBones = &scene.mBones;
    if (!walk.Visit(source->mRootNode, -1, aiMatrix4x4(), aiMatrix4x4()))
    {
        error = "\"" + path + "\": " + walk.mError;
        return false;
    }
    if (scene.mBones.empty())
    {
        error = "\"" + path + "\" has no skin joint and no animated node";
        return false;
    }
    TakeSkinBindMatrices(source, walk);
    ComputeBoxes(source, walk);
    for (unsigned a = 0; a < source->mNumAnimations; ++a)
    {
        SceneAnimation animation;
        if (!ReadAnimation(source->mAnimations[a], walk, animation, error))
        {
            error = "\"" + path + "\": " + error;
            return false;
        }
        scene.mAnimations.push_back(animation);
    }
    return true;
}

} // namespace animpack
