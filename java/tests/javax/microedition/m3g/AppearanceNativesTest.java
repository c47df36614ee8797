package javax.microedition.m3g;

import static javax.microedition.m3g.Scenes.assertThrowsExactly;
import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertFalse;
import static org.junit.Assert.assertNull;
import static org.junit.Assert.assertSame;
import static org.junit.Assert.assertTrue;

import org.junit.Test;

public class AppearanceNativesTest {
    @Test
    public void componentsComeBackAsTheirPeers() {
        Appearance appearance = new Appearance();
        assertNull(appearance.getMaterial());
        assertNull(appearance.getCompositingMode());
        assertNull(appearance.getPolygonMode());
        assertNull(appearance.getFog());
        assertNull(appearance.getTexture(0));
        Material material = new Material();
        CompositingMode compositing = new CompositingMode();
        PolygonMode polygon = new PolygonMode();
        Fog fog = new Fog();
        Texture2D texture = new Texture2D(new Image2D(Image2D.RGB, 2, 2));
        appearance.setMaterial(material);
        appearance.setCompositingMode(compositing);
        appearance.setPolygonMode(polygon);
        appearance.setFog(fog);
        appearance.setTexture(0, texture);
        assertSame(material, appearance.getMaterial());
        assertSame(compositing, appearance.getCompositingMode());
        assertSame(polygon, appearance.getPolygonMode());
        assertSame(fog, appearance.getFog());
        assertSame(texture, appearance.getTexture(0));
        appearance.setMaterial(null);
        appearance.setTexture(0, null);
        assertNull(appearance.getMaterial());
        assertNull(appearance.getTexture(0));
        assertSame(fog, appearance.getFog());
    }

    @Test
    public void layersAndTextureSlots() {
        int units = (Integer) Graphics3D.getProperties().get("maxTextureUnits");
        Appearance appearance = new Appearance();
        appearance.setLayer(63);
        appearance.setLayer(-63);
        assertThrowsExactly(IndexOutOfBoundsException.class, "Invalid layer value", () -> appearance.setLayer(64));
        assertEquals(-63, appearance.getLayer());
        assertThrowsExactly(IndexOutOfBoundsException.class,
                "Index out texture units boundary: " + units + " " + units, () -> appearance.getTexture(units));
        assertThrowsExactly(IndexOutOfBoundsException.class, "Index out texture units boundary: -1 " + units,
                () -> appearance.setTexture(-1, null));
    }

    @Test
    public void compositingMode() {
        CompositingMode mode = new CompositingMode();
        mode.setBlending(CompositingMode.ALPHA_ADD);
        assertEquals(CompositingMode.ALPHA_ADD, mode.getBlending());
        assertThrowsExactly(IllegalArgumentException.class, "Invalid blending mode", () -> mode.setBlending(63));
        mode.setAlphaThreshold(1.0f);
        assertThrowsExactly(IllegalArgumentException.class,
                "CompositingMode.setAlphaThreshold -- threshold value out of range [0  1]",
                () -> mode.setAlphaThreshold(1.5f));
        assertEquals(1.0f, mode.getAlphaThreshold(), 0);
        mode.setDepthOffset(-1.5f, 2.5f);
        assertEquals(-1.5f, mode.getDepthOffsetFactor(), 0);
        assertEquals(2.5f, mode.getDepthOffsetUnits(), 0);
        mode.setAlphaWriteEnable(false);
        mode.setColorWriteEnable(false);
        mode.setDepthTestEnable(false);
        mode.setDepthWriteEnable(false);
        assertFalse(mode.isAlphaWriteEnabled() || mode.isColorWriteEnabled() || mode.isDepthTestEnabled()
                || mode.isDepthWriteEnabled());
        mode.setDepthWriteEnable(true);
        assertTrue(mode.isDepthWriteEnabled());
    }

    @Test
    public void polygonMode() {
        PolygonMode mode = new PolygonMode();
        mode.setCulling(PolygonMode.CULL_NONE);
        mode.setShading(PolygonMode.SHADE_FLAT);
        mode.setWinding(PolygonMode.WINDING_CW);
        assertEquals(PolygonMode.CULL_NONE, mode.getCulling());
        assertEquals(PolygonMode.SHADE_FLAT, mode.getShading());
        assertEquals(PolygonMode.WINDING_CW, mode.getWinding());
        assertThrowsExactly(IllegalArgumentException.class, "Invalid culling mode", () -> mode.setCulling(163));
        assertThrowsExactly(IllegalArgumentException.class, "Invalid shading mode", () -> mode.setShading(0));
        assertThrowsExactly(IllegalArgumentException.class, "Invalid winding mode", () -> mode.setWinding(170));
        mode.setTwoSidedLightingEnable(true);
        mode.setLocalCameraLightingEnable(true);
        mode.setPerspectiveCorrectionEnable(true);
        assertTrue(mode.isTwoSidedLightingEnabled() && mode.isLocalCameraLightingEnabled()
                && mode.isPerspectiveCorrectionEnabled());
    }

    @Test
    public void material() {
        Material material = new Material();
        material.setColor(Material.AMBIENT | Material.DIFFUSE, 0x80102030);
        assertEquals(0x80102030, material.getColor(Material.AMBIENT));
        assertEquals(0x80102030, material.getColor(Material.DIFFUSE));
        assertThrowsExactly(IllegalArgumentException.class, "Invalid target argument.",
                () -> material.getColor(Material.AMBIENT | Material.DIFFUSE));
        assertThrowsExactly(IllegalArgumentException.class, "Invalid target argument.  Value is out of expected range",
                () -> material.setColor(0x4000, 0));
        assertThrowsExactly(IllegalArgumentException.class, "Invalid target argument.  Value is out of expected range",
                () -> material.setColor(0, 0));
        material.setShininess(128);
        assertEquals(128, material.getShininess(), 0);
        assertThrowsExactly(IllegalArgumentException.class, "Shininess must be in [0, 128]",
                () -> material.setShininess(Float.NaN));
        material.setVertexColorTrackingEnable(true);
        assertTrue(material.isVertexColorTrackingEnabled());
    }

    @Test
    public void fog() {
        Fog fog = new Fog();
        fog.setMode(Fog.EXPONENTIAL);
        assertEquals(Fog.EXPONENTIAL, fog.getMode());
        assertThrowsExactly(IllegalArgumentException.class, "Invalid fog mode", () -> fog.setMode(82));
        fog.setColor(0xFF00FF00);
        assertEquals(0xFF00FF00, fog.getColor());
        fog.setDensity(0.5f);
        assertThrowsExactly(IllegalArgumentException.class, "Fog.setDensity -- density < 0", () -> fog.setDensity(-1));
        assertEquals(0.5f, fog.getDensity(), 0);
        fog.setLinear(2, 20);
        assertEquals(2, fog.getNearDistance(), 0);
        assertEquals(20, fog.getFarDistance(), 0);
    }

    @Test
    public void background() {
        Background background = new Background();
        background.setColor(0x11223344);
        assertEquals(0x11223344, background.getColor());
        background.setColorClearEnable(false);
        background.setDepthClearEnable(false);
        assertFalse(background.isColorClearEnabled() || background.isDepthClearEnabled());
        background.setImageMode(Background.REPEAT, Background.BORDER);
        assertEquals(Background.REPEAT, background.getImageModeX());
        assertEquals(Background.BORDER, background.getImageModeY());
        assertThrowsExactly(IllegalArgumentException.class, "Invalid image mode", () -> background.setImageMode(32, 34));
        background.setCrop(-3, 4, 5, 6);
        assertEquals(-3, background.getCropX());
        assertEquals(4, background.getCropY());
        assertEquals(5, background.getCropWidth());
        assertEquals(6, background.getCropHeight());
        assertThrowsExactly(IllegalArgumentException.class, "Background.setCrop negative width/height",
                () -> background.setCrop(0, 0, -1, 5));
        assertEquals(5, background.getCropWidth());
    }
}
