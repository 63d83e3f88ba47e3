// Vector toolkit shared by the growth model and the renderer.  A result may
// be the same Vec3 as an input: every input is read before the result is
// written.
#pragma once

#include "../plant/plant_record.h"

void Vec3Set(Vec3& v, double x, double y, double z);
void Vec3Copy(Vec3& dst, const Vec3& src);
void SphericalToVec3(Vec3& dst, const Vec3& s);  // s = (radius, polar, azimuth)
void Vec3Add(Vec3& dst, const Vec3& a, const Vec3& b);
void Vec3Sub(Vec3& dst, const Vec3& a, const Vec3& b);
void Vec3Scale(Vec3& dst, const Vec3& a, double s);
void Vec3ScaleEach(Vec3& dst, const Vec3& a, double sx, double sy, double sz);
void Vec3Cross(Vec3& dst, const Vec3& a, const Vec3& b);
double Vec3Dot(const Vec3& a, const Vec3& b);
double ComponentAlong(const Vec3& a, const Vec3& b);  // (a . b) / |a|
double Vec3Length(const Vec3& a);
void Vec3Normalize(Vec3& v);
void FrameToWorld(Vec3& dst, const Vec3& v, const Vec3& ax, const Vec3& ay, const Vec3& az);
